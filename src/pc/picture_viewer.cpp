/*
 * Turns command-line style switches into a ViewerSwitches and plays one picture from start to
 * finish: palette, pixels, optional fade in, hold, optional fade out. The pixels are drawn once as
 * colour indices; both fades change only palette registers, so no pixel is redrawn. show_picture
 * blocks until the last step is over, and set_colours, draw and hold work on the one shared
 * screen().
 */
#include "pc/picture_viewer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/text_screen.h"

namespace pc {

namespace {

constexpr int fade_steps = 20;
constexpr unsigned fade_step_ms = 25;  // 20 steps: half a second
constexpr unsigned hold_poll_ms = 50;
constexpr int max_hold_seconds = 99999;

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The picture's colours at brightness level/fade_steps.
void set_colours(const PictureHeader& picture, int level) {
  Screen& s = screen();
  for (int i = 0; i < 16; ++i) {
    const Rgb6& c = picture.colours[i];
    // Goes through the attribute table, since index i need not use register i. The product is
    // taken in int before dividing: 63 at level 10 gives 630 / 20 = 31.
    s.registers[s.attribute[i]] = Rgb6{uint8_t(c.r * level / fade_steps), uint8_t(c.g * level / fade_steps),
                                       uint8_t(c.b * level / fade_steps)};
  }
}

// Draws the runs straight from the file; a file changed since it was checked
// draws as far as it still reads as the checked picture.
void draw(PictureFile& file) {
  Screen& s = screen();
  std::memset(s.pixels, 0, sizeof s.pixels);
  count_pixel_write();
  const size_t width = size_t(file.header().width);
  // The subtraction is on size_t, so the picture may not be larger than the screen. A width of 320
  // gives left = 160.
  const size_t left = (screen_width - width) / 2, top = size_t(screen_height - file.header().height) / 2;
  file.read_runs([&](size_t first, size_t length, uint8_t colour) {
    while (length > 0) {
      // A run may wrap over picture rows: with width 320, first 310 and length 20 it fills 10
      // pixels at the end of row 0 and 10 at the start of row 1.
      const size_t y = first / width, x = first % width, n = std::min(length, width - x);
      std::memset(&s.pixels[top + y][left + x], colour, n);
      first += n;
      length -= n;
    }
  });
}

void hold(const ViewerSwitches& switches) {
  const unsigned long total_ms = static_cast<unsigned long>(switches.hold_seconds) * 1000;
  for (unsigned long waited = 0; waited < total_ms;) {
    if (switches.key_ends_hold && kbhit()) return;
    // The last step is cut short so that the hold never exceeds the total.
    const unsigned step = unsigned(std::min<unsigned long>(hold_poll_ms, total_ms - waited));
    delay(step);
    waited += step;
  }
}

}  // namespace

ViewerSwitches parse_viewer_switches(const std::vector<std::string>& switches) {
  ViewerSwitches result;
  for (const std::string& raw : switches) {
    const std::string s = upper(raw);
    if (s == "/KEY") {
      result.key_ends_hold = true;
    } else if (s == "/FAD") {
      result.fade = true;
    } else if (s == "/DIS") {
      result.stay_in_graphics = true;
    } else if (s.size() > 2 && s.compare(0, 2, "/W") == 0 &&
               std::all_of(s.begin() + 2, s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      long seconds = 0;
      // Stops as soon as the limit is passed, so a long row of digits cannot overflow: /W1234567
      // stops at 123456 and is cut to 99999.
      for (size_t i = 2; i < s.size() && seconds <= max_hold_seconds; ++i)
        seconds = seconds * 10 + (s[i] - '0');
      result.hold_seconds = int(std::min<long>(seconds, max_hold_seconds));
    }
  }
  return result;
}

int show_picture(PictureFile& file, const ViewerSwitches& switches) {
  const PictureHeader& picture = file.header();
  set_text_mode(false);
  // Must come before set_colours, which writes through the attribute table restored here.
  screen().reset_palette();
  // With a fade the colours start black, so the drawing itself stays unseen.
  set_colours(picture, switches.fade ? 0 : fade_steps);
  draw(file);
  if (switches.fade) {
    for (int level = 1; level <= fade_steps; ++level) {
      delay(fade_step_ms);
      set_colours(picture, level);
    }
  }
  hold(switches);
  if (switches.fade) {
    for (int level = fade_steps - 1; level >= 0; --level) {
      delay(fade_step_ms);
      set_colours(picture, level);
    }
  }
  if (!switches.stay_in_graphics) closegraph();
  return 0;
}

}  // namespace pc
