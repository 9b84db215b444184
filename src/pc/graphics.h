// The graphics calls of the classic BGI library, drawing on pc::screen().
// Rectangles are inclusive, everything is clipped at the screen edges, and a
// drawing colour of 16 or more draws the colour of its low four bits.
#pragma once

enum graphics_drivers { DETECT = 0, VGA = 9 };
enum graphics_modes { VGALO = 0, VGAMED = 1, VGAHI = 2 };
enum graphics_errors {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grInvalidMode = -10,
  grError = -11,
};
enum fill_patterns { EMPTY_FILL = 0, SOLID_FILL = 1, LINE_FILL = 2 };
enum text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };
enum font_names { DEFAULT_FONT = 0 };
enum text_directions { HORIZ_DIR = 0 };
enum putimage_ops { COPY_PUT = 0 };

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
const char* grapherrormsg(int errorcode);
void closegraph();
void setrgbpalette(int colornum, int red, int green, int blue);
void setfillstyle(int pattern, int color);
void bar(int left, int top, int right, int bottom);
void putpixel(int x, int y, int color);
void setcolor(int color);
int getcolor();
void line(int x1, int y1, int x2, int y2);
void moveto(int x, int y);
void lineto(int x, int y);
void fillpoly(int numpoints, const int* polypoints);
void putimage(int left, int top, const void* bitmap, int op);
void cleardevice();
void settextjustify(int horiz, int vert);
void settextstyle(int font, int direction, int charsize);
void outtextxy(int x, int y, const char* textstring);

namespace pc {
// Whether graphics mode is on (initgraph succeeded and closegraph not called).
bool graphics_open();
// For tests: make the next initgraph fail with this code (0 = succeed).
void fail_next_initgraph(int errorcode);
}  // namespace pc
