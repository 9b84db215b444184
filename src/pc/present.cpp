#include "pc/present.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/packed_pixels.h"
#include "pc/console.h"
#include "pc/devices.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "pc/text_screen.h"

namespace pc {

namespace {
// The machine's prompt under the text page, while it shows.
std::string_view shown_prompt() {
  if (!machine::installed() || !key_awaited_after_text()) return {};
  return machine::current().wait_prompt();
}

// Changes with the text page and with the prompt coming or going.
uint64_t text_version() { return text_page_version() * 2 + (shown_prompt().empty() ? 0 : 1); }

// What the machine last presented shows, and to which installation of a
// machine it went (0: none yet).
uint64_t presented_to = 0;
uint64_t last_present_us = 0;
machine::FrameView last_view;
uint8_t last_pixels[screen_height][machine::packed_row_bytes];  // two to a byte

bool row_same(const uint8_t* pixels, int y) {
  return machine::same_as_packed(pixels + std::size_t(y) * screen_width, last_pixels[y], screen_width);
}

// The first row that differs from the last present, screen_height when none.
int first_changed_row(const uint8_t* pixels) {
  int y = 0;
  while (y < screen_height && row_same(pixels, y)) ++y;
  return y;
}

// Whether everything but the pixels is as last presented to this machine.
bool same_setting(const machine::FrameView& view) {
  return presented_to == machine::installation() && view.pointer_visible == last_view.pointer_visible &&
         view.pointer_x == last_view.pointer_x && view.pointer_y == last_view.pointer_y &&
         std::memcmp(view.colours, last_view.colours, sizeof view.colours) == 0;
}

// The screen when it was last known to equal the last present: the pixel
// writes counted then, the picture shown (the Screen or the text page) and
// the text page's version. While they hold, nothing needs comparing.
struct Untouched {
  bool known = false;
  uint64_t writes = 0;
  const uint8_t* pixels = nullptr;
  uint64_t text_version = 0;
};
Untouched untouched;

void note_untouched(const machine::FrameView& view) {
  untouched = {true, pixel_writes(), view.pixels, text_version()};
  take_written_rows();
}

bool still_untouched(const machine::FrameView& view) {
  return untouched.known && untouched.writes == pixel_writes() && untouched.pixels == view.pixels &&
         untouched.text_version == text_version();
}

// Narrows the view's changed rows to the ones that differ from the last
// present; the whole screen when the machine or the colours are new.
void find_changed_rows(machine::FrameView& view) {
  view.changed_top = 0;
  view.changed_bottom = screen_height;
  if (presented_to != machine::installation() ||
      std::memcmp(view.colours, last_view.colours, sizeof view.colours) != 0)
    return;
  // Rows no writer touched since the screen was last known as presented are
  // as presented; the text page is compared whole.
  int top = 0, bottom = screen_height;
  const WrittenRows written = take_written_rows();
  if (untouched.known && untouched.pixels == view.pixels && untouched.pixels == &screen().pixels[0][0] &&
      untouched.text_version == text_version()) {
    top = written.top;
    bottom = std::max(written.top, written.bottom);
  }
  while (top < bottom && row_same(view.pixels, top)) ++top;
  while (bottom > top && row_same(view.pixels, bottom - 1)) --bottom;
  view.changed_top = top;
  view.changed_bottom = bottom;
}
}  // namespace

// The text page drawn as a picture with the prompt, redrawn when either changes.
const uint8_t* text_picture() {
  static uint8_t pixels[screen_height][screen_width];
  static bool drawn = false;
  static uint64_t drawn_version = 0;
  static std::string drawn_prompt;
  const std::string_view prompt = shown_prompt();
  if (!drawn || drawn_version != text_page_version() || drawn_prompt != prompt) {
    render_text_page(text_page(), pixels);
    render_text_line(prompt, text_prompt_top, 15, pixels);
    drawn = true;
    drawn_version = text_page_version();
    drawn_prompt = std::string(prompt);
  }
  return &pixels[0][0];
}

machine::FrameView current_view() {
  const Screen& s = screen();
  const bool text = text_page_shown();
  machine::FrameView view;
  view.pixels = text ? text_picture() : &s.pixels[0][0];
  for (int i = 0; i < 16; ++i) {
    Rgb6 c = text ? standard_colour(i) : s.colour_of(i);
    view.colours[i][0] = c.r;
    view.colours[i][1] = c.g;
    view.colours[i][2] = c.b;
  }
  view.pointer_visible = mousedrv::pointer_shown();
  view.pointer_x = mousedrv::pointer_x();
  view.pointer_y = mousedrv::pointer_y();
  return view;
}

namespace detail {

uint64_t next_present_due_us() {
  if (!machine::installed()) return machine::forever;
  machine::Machine& m = machine::current();
  uint64_t interval = m.refresh_interval_us();
  if (interval == 0) return machine::forever;
  machine::FrameView view = current_view();
  if (same_setting(view) && (still_untouched(view) || first_changed_row(view.pixels) == screen_height)) {
    note_untouched(view);
    return machine::forever;
  }
  return presented_to == machine::installation() ? last_present_us + interval : m.now_us();
}

bool present_if_due() {
  if (!machine::installed()) return true;
  machine::Machine& m = machine::current();
  uint64_t interval = m.refresh_interval_us();
  if (interval == 0) return true;
  uint64_t now = m.now_us();
  if (presented_to == machine::installation() && now - last_present_us < interval) return false;
  machine::FrameView view = current_view();
  find_changed_rows(view);
  if (same_setting(view) && view.changed_top == view.changed_bottom) {
    note_untouched(view);
    return true;
  }
  view.kept_packed = &last_pixels[0][0];
  view.kept_is_previous = presented_to == machine::installation();
  m.present(view);
  presented_to = machine::installation();
  last_present_us = now;
  last_view = view;
  machine::pack_pixels(view.pixels + std::size_t(view.changed_top) * screen_width,
                       last_pixels[view.changed_top],
                       std::size_t(view.changed_bottom - view.changed_top) * screen_width);
  note_untouched(view);
  return true;
}

}  // namespace detail
}  // namespace pc
