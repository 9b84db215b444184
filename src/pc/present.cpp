#include "pc/present.h"

#include <cstring>

#include "machine/machine.h"
#include "pc/console.h"
#include "pc/devices.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "pc/text_screen.h"

namespace pc {

namespace {
bool have_presented = false;
uint64_t last_present_us = 0;
machine::FrameView last_view;
uint8_t last_pixels[screen_height][screen_width];

bool same_as_last(const machine::FrameView& view) {
  return have_presented && view.pointer_visible == last_view.pointer_visible &&
         view.pointer_x == last_view.pointer_x && view.pointer_y == last_view.pointer_y &&
         std::memcmp(view.colours, last_view.colours, sizeof view.colours) == 0 &&
         std::memcmp(view.pixels, last_pixels, sizeof last_pixels) == 0;
}
}  // namespace

// The text page drawn as a picture, redrawn when the page changes.
const uint8_t* text_picture() {
  static uint8_t pixels[screen_height][screen_width];
  static bool drawn = false;
  static uint64_t drawn_version = 0;
  if (!drawn || drawn_version != text_page_version()) {
    render_text_page(text_page(), pixels);
    drawn = true;
    drawn_version = text_page_version();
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
  if (same_as_last(current_view())) return machine::forever;
  return have_presented ? last_present_us + interval : m.now_us();
}

void present_if_due() {
  if (!machine::installed()) return;
  machine::Machine& m = machine::current();
  uint64_t interval = m.refresh_interval_us();
  if (interval == 0) return;
  uint64_t now = m.now_us();
  if (have_presented && now - last_present_us < interval) return;
  machine::FrameView view = current_view();
  if (same_as_last(view)) return;
  m.present(view);
  have_presented = true;
  last_present_us = now;
  last_view = view;
  std::memcpy(last_pixels, view.pixels, sizeof last_pixels);
}

}  // namespace detail
}  // namespace pc
