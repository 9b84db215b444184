// The menu bar (drawn once as 640 x 80, stored as its upper and lower part),
// its lamps and the slider knob and track.
#include <string_view>

#include "ui/bitmap_parts.h"
#include "ui/bitmaps.h"

namespace ui::bitmaps {

namespace {

using art::Canvas;

struct Span {
  int left, right;
};

void title_plate(Canvas& c, Span span, std::string_view title) {
  c.fill(span.left, 1, span.right, 13, art::plate);
  int w = c.text_width(title, 1, 2);
  // The +1 counts both end columns: in 3 to 255 a title 101 wide starts at 79, with 76 columns
  // free on each side. The width was measured with gap 2, the default of outlined_text.
  c.outlined_text((span.left + span.right + 1 - w) / 2, 4, title, art::white, art::black);
}

// A raised button with its label, and an unlit lamp at lamp_x unless 0.
void button(Canvas& c, int left, int top, int right, int bottom, std::string_view text, int lamp_x = 0,
            int lamp_y = 0) {
  c.raised(left, top, right, bottom, art::face);
  // Centres the eight glyph rows: a face from 18 to 31 is 14 rows high, so its text starts at 18 +
  // 3 = 21.
  int y = top + (bottom - top + 1 - 8) / 2;
  art::label(c, left + 5, y, text);
  if (lamp_x) art::lamp(c, lamp_x, lamp_y, art::face);
}

// A button whose label is centred.
void centred_button(Canvas& c, int left, int top, int right, int bottom, std::string_view text) {
  c.raised(left, top, right, bottom, art::face);
  int w = c.text_width(text);
  art::label(c, (left + right + 1 - w) / 2, top + (bottom - top + 1 - 8) / 2, text);
}

void groove(Canvas& c, int x) {
  // A dark column with a white one to its right looks like a cut between two groups of controls.
  c.vline(x, 17, 79, art::shadow);
  c.vline(x + 1, 17, 79, art::white);
}

void graph_types(Canvas& c) {
  const int tops[] = {18, 34, 49, 63}, bottoms[] = {31, 46, 60, 77}, lamps[] = {21, 36, 50, 65};
  const std::string_view left[] = {"Normal", "Inverse", "Center", "Voice Analyzer"};
  const std::string_view right[] = {"Raw Sinus", "3D Grid Plot", "Bass/C/Treble"};
  for (int i = 0; i < 4; ++i) button(c, 3, tops[i], 126, bottoms[i], left[i], 115, lamps[i]);
  for (int i = 0; i < 3; ++i) button(c, 132, tops[i], 255, bottoms[i], right[i], 245, lamps[i]);
  // The Freeze Display label sits in rows 65 to 72, where the Unfreeze label replaces it.
  c.raised(132, 63, 255, 77, art::face);
  // button() would centre this label on row 66, so it is placed by hand.
  art::label(c, 137, 65, "Freeze Display");
}

void settings(Canvas& c) {
  centred_button(c, 262, 18, 312, 31, "Load");
  centred_button(c, 317, 18, 371, 31, "Save");
  centred_button(c, 262, 34, 371, 46, "Exit Spectrum");
  c.raised(262, 49, 371, 77, art::face);
  int w = c.text_width("Help/About");
  art::label(c, (262 + 372 - w) / 2, 50, "Help/About");
  c.hline(266, 367, 58, art::shadow);
  c.hline(266, 367, 59, art::white);
  // The name in tall letters, spaced as widely as the face allows.
  const std::string_view name = "TORMELD 1.0";
  // The widest spacing tried; the loop narrows it until the name fits in 100 of the face's 110
  // columns, or stops at 1.
  int gap = 4;
  while (gap > 1 && c.text_width(name, 1, gap) > 100) --gap;
  w = c.text_width(name, 1, gap);
  c.outlined_text((262 + 372 - w) / 2, 62, name, art::white, art::black, 1, 2, gap);
}

void slider_panel(Canvas& c, int top, int bottom, int track_y, std::string_view name) {
  c.raised(377, top, 451, bottom, art::face);
  art::label(c, 381, top + 1, name);
  // track_y is the top of the three track rows. The minus and plus lie on the middle row, track_y
  // + 1, and the plus reaches three rows above and below it.
  c.fill(389, track_y, 441, track_y + 2, art::white);
  c.hline(380, 386, track_y + 1, art::black);  // minus
  c.hline(444, 450, track_y + 1, art::black);  // plus
  c.vline(447, track_y - 2, track_y + 4, art::black);
}

void mixer(Canvas& c) {
  slider_panel(c, 18, 36, 30, "Scale");
  slider_panel(c, 38, 57, 51, "Mic");
  slider_panel(c, 59, 77, 71, "Aux");
}

void flash(Canvas& c) {
  const int tops[] = {18, 34, 49, 63}, bottoms[] = {31, 46, 60, 77}, lamps[] = {21, 36, 51, 66};
  const std::string_view names[] = {"Bass", "Treble", "Clipping", "Off"};
  for (int i = 0; i < 4; ++i) button(c, 458, tops[i], 528, bottoms[i], names[i], 519, lamps[i]);
}

// Builds the whole bar in painting order: titles and frame lines first, then the grooves and the
// groups of controls, since later drawing covers earlier.
Canvas menu_bar() {
  Canvas c(640, 80, art::face);
  c.hline(0, 639, 0, art::white);
  title_plate(c, {3, 255}, "GRAPH TYPES");
  title_plate(c, {261, 371}, "SETTINGS");
  title_plate(c, {377, 451}, "MIXER");
  title_plate(c, {457, 529}, "FLASH");
  title_plate(c, {535, 638}, "WINDOW");
  c.fill(0, 14, 639, 15, art::shadow);
  c.hline(0, 639, 16, art::white);
  c.vline(0, 17, 79, art::white);
  c.vline(639, 17, 79, art::shadow);
  c.hline(1, 639, 79, art::shadow);
  groove(c, 257);
  groove(c, 373);
  groove(c, 453);
  groove(c, 531);
  graph_types(c);
  settings(c);
  mixer(c);
  flash(c);
  // 103 by 62 black pixels, the ground colour of the window previews, which are at most 91 by 52.
  // The fill also covers the dark edge on row 79 here.
  c.fill(535, 18, 637, 79, art::black);
  return c;
}

const void* lamp_image(int centre) {
  Canvas c(8, 8, art::face);
  art::lamp(c, 0, 0, centre);
  return art::keep(c.image());
}

const void* knob() {
  Canvas c(7, 7, art::black);
  c.fill(1, 1, 5, 5, art::shadow);
  return art::keep(c.image());
}

const void* track_piece() {
  Canvas c(4, 7, art::face);
  // Rows 2 to 4 are white like the three-row track of slider_panel, so a piece placed at track_y -
  // 2 continues the track.
  c.fill(0, 2, 3, 4, art::white);
  return art::keep(c.image());
}

// The bar's two images; the bar itself is not kept.
struct MenuImages {
  const void* top;
  const void* bottom;
};

MenuImages menu_images() {
  const Canvas bar = menu_bar();
  // Rows 0 to 47 and 48 to 79 are copied separately; drawn at y 0 and y 48 they make up the full
  // 80 rows.
  return {art::keep(bar.image(0, 0, 640, 48)), art::keep(bar.image(0, 48, 640, 32))};
}

// Variables in one file are initialised in the order of their definitions, so this must stay above
// the two pointers that read it.
const MenuImages menu = menu_images();

}  // namespace

const void* const meny_del1 = menu.top;
const void* const meny_del2 = menu.bottom;
const void* const red_button = lamp_image(art::lamp_red);
const void* const white_button = lamp_image(art::face);
const void* const pic_button = knob();
const void* const pic_button2 = track_piece();

}  // namespace ui::bitmaps
