// Placeholder: replaced by the full graphics library.
#include "pc/graphics.h"

#include "pc/screen.h"

namespace {
int current_colour = 15;
int last_result = grOk;
bool open = false;
}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char*) {
  *graphdriver = VGA;
  *graphmode = VGAHI;
  open = true;
  last_result = grOk;
}
int graphresult() {
  int r = last_result;
  last_result = grOk;
  return r;
}
const char* grapherrormsg(int) { return "No error"; }
void closegraph() { open = false; }
void setrgbpalette(int colornum, int red, int green, int blue) {
  pc::screen().registers[colornum & 255] = pc::Rgb6{uint8_t(red & 63), uint8_t(green & 63), uint8_t(blue & 63)};
}
void setfillstyle(int, int) {}
void bar(int, int, int, int) {}
void putpixel(int x, int y, int color) {
  if (x >= 0 && x < pc::screen_width && y >= 0 && y < pc::screen_height) pc::screen().pixels[y][x] = uint8_t(color & 15);
}
void setcolor(int color) { current_colour = color & 15; }
int getcolor() { return current_colour; }
void line(int, int, int, int) {}
void moveto(int, int) {}
void lineto(int, int) {}
void fillpoly(int, const int*) {}
void putimage(int, int, const void*, int) {}
void cleardevice() {}
void settextjustify(int, int) {}
void settextstyle(int, int, int) {}
void outtextxy(int, int, const char*) {}

namespace pc {
bool graphics_open() { return open; }
void fail_next_initgraph(int) {}
}  // namespace pc
