/*
 * Paints the help text over the menu bar's rows and raises help_on_off. That flag makes the next
 * mus_meny or init_meny call bring the menu bar back instead of doing its usual work. The graph
 * area below is left as it is.
 */
#include "ui/help.h"

#include "mouse/mouse.h"
#include "pc/graphics.h"
#include "ui/bitmaps.h"
#include "ui/menu_bar.h"

namespace ui {

const char* const help_lines[5] = {
    "MENU ON/OFF  : Right click                KEYS 1-5  : Change frequency specter",
    "COLORS       : Left click on graph        SAVE      : Save settings to file.  ",
    "               labels,peek,bottom.        LOAD      : Load settings from file.",
    "MENU ITEMS   : Left click to change.      EXIT      : Press ESC or click Exit ",
    "MIXER        : Left click & hold.         MORE HELP : Refer to documentation  ",
};

void show_help() {
  settextjustify(LEFT_TEXT, TOP_TEXT);
  help_on_off = 1;
  mouse.Hide();
  setfillstyle(SOLID_FILL, 0);
  bar(3, 1, 638, 13);
  setcolor(15);
  line(0, 0, 640, 0);
  line(0, 16, 640, 16);
  line(0, 17, 640, 17);
  setcolor(8);
  line(0, 14, 640, 14);
  line(0, 15, 640, 15);
  line(1, 79, 639, 79);
  line(2, 78, 639, 78);
  putimage(5, 3, bitmaps::pic_help, COPY_PUT);
  setfillstyle(SOLID_FILL, 7);
  bar(3, 18, 637, 77);
  // Two passes make a drop shadow: black at x 7, then white one pixel up and left. The last line
  // starts at row 69, then 68.
  for (int shade = 0; shade < 2; ++shade) {
    setcolor(shade == 0 ? 0 : 15);
    for (int i = 0; i < 5; ++i) outtextxy(7 - shade, 21 + 12 * i - shade, help_lines[i]);
  }
  mouse.Show();
}

}  // namespace ui
