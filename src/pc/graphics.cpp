// The BGI-style drawing calls on pc::screen(). Every primitive ends in
// plot() or fill_span(), which clip at the screen edges, so no argument can reach
// outside the pixel array.
#include "pc/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/font.h"
#include "pc/image.h"
#include "pc/screen.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace {

__extension__ typedef __int128 wide;

constexpr int max_text_size = 10;

struct DrawState {
  int colour = 15;
  int fill_pattern = SOLID_FILL;
  int fill_colour = 15;
  int text_horiz = LEFT_TEXT;
  int text_vert = TOP_TEXT;
  int text_size = 1;
  int cp_x = 0;
  int cp_y = 0;
};

}  // namespace

// Named, so that the state cannot meet a C library name such as ::open.
namespace pc::graphics_state {
DrawState state;
int last_result = grOk;
int next_init_failure = grOk;
bool open = false;
}  // namespace pc::graphics_state

namespace {

namespace gs = pc::graphics_state;

bool on_screen(long long x, long long y) {
  return x >= 0 && x < pc::screen_width && y >= 0 && y < pc::screen_height;
}

void plot(long long x, long long y, int colour) {
  if (!on_screen(x, y)) return;
  pc::screen().pixels[y][x] = uint8_t(colour & 15);
  pc::count_pixel_write(int(y), int(y) + 1);
}

// The colour the current fill style gives to a pixel of row y.
int fill_colour_at(long long y) {
  switch (gs::state.fill_pattern) {
    case EMPTY_FILL:
      return 0;
    case LINE_FILL:
      return (y & 3) < 2 ? gs::state.fill_colour : 0;
    default:
      return gs::state.fill_colour;
  }
}

// Fills columns left..right of row y (inclusive) with the fill style.
void fill_span(long long left, long long right, long long y) {
  if (y < 0 || y >= pc::screen_height) return;
  left = std::max<long long>(left, 0);
  right = std::min<long long>(right, pc::screen_width - 1);
  if (left > right) return;
  std::memset(&pc::screen().pixels[y][left], fill_colour_at(y) & 15, size_t(right - left + 1));
  pc::count_pixel_write(int(y), int(y) + 1);
}

void clear_pixels() {
  std::memset(pc::screen().pixels, 0, sizeof pc::screen().pixels);
  pc::count_pixel_write();
}

// A straight line from (x1, y1) to (x2, y2), both ends included. Along the
// longer axis every step lights one pixel; the other coordinate is the
// nearest one to the exact line. Only the steps that fall on the screen
// are visited, so even a line of billions of pixels costs a screen's width.
void draw_line(long long x1, long long y1, long long x2, long long y2, int colour) {
  const long long dx = x2 - x1, dy = y2 - y1;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (std::max(x1, x2) < 0 || std::min(x1, x2) >= pc::screen_width) return;
  if (std::max(y1, y2) < 0 || std::min(y1, y2) >= pc::screen_height) return;
  const bool x_major = adx >= ady;
  const long long steps = x_major ? adx : ady;
  if (steps == 0) {
    plot(x1, y1, colour);
    return;
  }
  const long long major_start = x_major ? x1 : y1;
  const long long major_dir = (x_major ? dx : dy) < 0 ? -1 : 1;
  const long long minor_start = x_major ? y1 : x1;
  const long long minor_dir = (x_major ? dy : dx) < 0 ? -1 : 1;
  const long long minor_len = x_major ? ady : adx;
  const long long limit = x_major ? pc::screen_width : pc::screen_height;
  // Steps i whose major coordinate major_start + major_dir * i lies in [0, limit).
  long long first = major_dir > 0 ? -major_start : major_start - (limit - 1);
  long long last = major_dir > 0 ? limit - 1 - major_start : major_start;
  first = std::max<long long>(first, 0);
  last = std::min(last, steps);
  // minor_off = (2 i minor_len + steps) / (2 steps), kept as quotient and
  // remainder from one step to the next (minor_len <= steps).
  if (first > last) return;
  const long long denominator = 2 * steps;
  const wide start = wide(2) * first * minor_len + steps;
  long long minor_off = static_cast<long long>(start / denominator);
  long long remainder = static_cast<long long>(start % denominator);
  for (long long i = first; i <= last; ++i) {
    const long long major = major_start + major_dir * i;
    const long long minor = minor_start + minor_dir * minor_off;
    if (x_major)
      plot(major, minor, colour);
    else
      plot(minor, major, colour);
    remainder += 2 * minor_len;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++minor_off;
    }
  }
}

// Fills the inside of a polygon (even-odd rule), row by row: row y meets
// each edge that it crosses, counting an edge's upper end but not its lower
// one, and is filled between pairs of crossings.
void fill_polygon(const std::vector<long long>& xs, const std::vector<long long>& ys) {
  const size_t n = xs.size();
  if (n < 3) return;
  const long long top = std::max<long long>(*std::min_element(ys.begin(), ys.end()), 0);
  const long long bottom =
      std::min<long long>(*std::max_element(ys.begin(), ys.end()), pc::screen_height - 1);
  std::vector<double> crossings;
  for (long long y = top; y <= bottom; ++y) {
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      long long ya = ys[i], yb = ys[j];
      if (ya == yb) continue;
      if (!((ya <= y && y < yb) || (yb <= y && y < ya))) continue;
      const double t = double(y - ya) / double(yb - ya);
      crossings.push_back(double(xs[i]) + t * double(xs[j] - xs[i]));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const double left = std::ceil(crossings[k]), right = std::floor(crossings[k + 1]);
      const double lo = std::max(left, -1.0), hi = std::min(right, double(pc::screen_width));
      if (lo <= hi) fill_span(static_cast<long long>(lo), static_cast<long long>(hi), y);
    }
  }
}

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char*) {
  int driver = graphdriver ? *graphdriver : DETECT;
  int mode = graphmode ? *graphmode : VGAHI;
  int result = grOk;
  if (gs::next_init_failure != grOk) {
    result = gs::next_init_failure;
    gs::next_init_failure = grOk;
  } else if (driver == DETECT) {
    driver = VGA;
    mode = VGAHI;
  } else if (driver != VGA) {
    result = grInvalidDriver;
  } else if (mode != VGAHI) {
    result = grInvalidMode;
  }
  gs::last_result = result;
  if (result != grOk) {
    if (graphdriver) *graphdriver = result;
    return;
  }
  if (graphdriver) *graphdriver = driver;
  if (graphmode) *graphmode = mode;
  clear_pixels();
  pc::screen().reset_palette();
  pc::vga::reset();
  gs::state = DrawState{};
  gs::open = true;
  pc::set_text_mode(false);
}

int graphresult() {
  int r = gs::last_result;
  gs::last_result = grOk;
  return r;
}

const char* grapherrormsg(int errorcode) {
  switch (errorcode) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "Graphics mode is not open";
    case grNotDetected:
      return "No VGA adapter found";
    case grFileNotFound:
      return "Graphics driver not found";
    case grInvalidDriver:
      return "Graphics driver is invalid";
    case grNoLoadMem:
      return "Out of memory for the graphics driver";
    case grInvalidMode:
      return "Graphics mode not supported by the driver";
    case grError:
      return "General graphics failure";
    default:
      return "Unknown graphics error";
  }
}

// Back to text mode: the mode change blanks the screen and reloads the colours.
void closegraph() {
  gs::open = false;
  pc::set_text_mode(true);
  pc::screen().reset();
  pc::vga::reset();
}

void setrgbpalette(int colornum, int red, int green, int blue) {
  pc::screen().registers[colornum & 255] =
      pc::Rgb6{uint8_t(red & 63), uint8_t(green & 63), uint8_t(blue & 63)};
}

void setfillstyle(int pattern, int color) {
  if (pattern < EMPTY_FILL || pattern > LINE_FILL) {
    gs::last_result = grError;
    return;
  }
  gs::state.fill_pattern = pattern;
  gs::state.fill_colour = color & 15;
}

void bar(int left, int top, int right, int bottom) {
  const int y0 = std::max(std::min(top, bottom), 0);
  const int y1 = std::min(std::max(top, bottom), pc::screen_height - 1);
  for (int y = y0; y <= y1; ++y) fill_span(std::min(left, right), std::max(left, right), y);
}

void putpixel(int x, int y, int color) { plot(x, y, color); }

void setcolor(int color) { gs::state.colour = color & 15; }

int getcolor() { return gs::state.colour; }

void line(int x1, int y1, int x2, int y2) { draw_line(x1, y1, x2, y2, gs::state.colour); }

void moveto(int x, int y) {
  gs::state.cp_x = x;
  gs::state.cp_y = y;
}

void lineto(int x, int y) {
  draw_line(gs::state.cp_x, gs::state.cp_y, x, y, gs::state.colour);
  moveto(x, y);
}

void fillpoly(int numpoints, const int* polypoints) {
  if (numpoints <= 0 || polypoints == nullptr) return;
  const auto count = static_cast<size_t>(numpoints);
  std::vector<long long> xs(count), ys(count);
  for (int i = 0; i < numpoints; ++i) {
    xs[size_t(i)] = polypoints[2 * i];
    ys[size_t(i)] = polypoints[2 * i + 1];
  }
  fill_polygon(xs, ys);
  for (int i = 0; i < numpoints; ++i) {
    const size_t j = size_t((i + 1) % numpoints);
    draw_line(xs[size_t(i)], ys[size_t(i)], xs[j], ys[j], gs::state.colour);
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  if (bitmap == nullptr || op != COPY_PUT) return;
  const int w = pc::image_width(bitmap), h = pc::image_height(bitmap);
  const long long x0 = std::max<long long>(0, -(long long)left);
  const long long x1 = std::min<long long>(w, (long long)pc::screen_width - left);
  const long long y0 = std::max<long long>(0, -(long long)top);
  const long long y1 = std::min<long long>(h, (long long)pc::screen_height - top);
  for (long long y = y0; y < y1; ++y)
    for (long long x = x0; x < x1; ++x) plot(left + x, top + y, pc::image_pixel(bitmap, int(x), int(y)));
}

void cleardevice() {
  clear_pixels();
  moveto(0, 0);
}

void settextjustify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    gs::last_result = grError;
    return;
  }
  gs::state.text_horiz = horiz;
  gs::state.text_vert = vert;
}

void settextstyle(int font, int direction, int charsize) {
  if (font != DEFAULT_FONT || direction != HORIZ_DIR) gs::last_result = grError;
  gs::state.text_size = std::clamp(charsize, 1, max_text_size);
}

void outtextxy(int x, int y, const char* textstring) {
  if (textstring == nullptr) return;
  const long long size = gs::state.text_size;
  const long long cell = pc::glyph_size * size;
  const long long width = cell * (long long)std::strlen(textstring);
  long long left = x, top = y;
  if (gs::state.text_horiz == CENTER_TEXT) left -= width / 2;
  if (gs::state.text_horiz == RIGHT_TEXT) left -= width - 1;
  if (gs::state.text_vert == CENTER_TEXT) top -= cell / 2;
  if (gs::state.text_vert == BOTTOM_TEXT) top -= cell - 1;
  for (const char* c = textstring; *c; ++c, left += cell) {
    if (left >= pc::screen_width || left + cell <= 0 || top >= pc::screen_height || top + cell <= 0) continue;
    const uint8_t* glyph = pc::font_glyph(static_cast<unsigned char>(*c));
    for (long long py = 0; py < cell; ++py)
      for (long long px = 0; px < cell; ++px)
        if (glyph[py / size] & (0x80 >> (px / size))) plot(left + px, top + py, gs::state.colour);
  }
}

namespace pc {
bool graphics_open() { return gs::open; }
void fail_next_initgraph(int errorcode) { gs::next_init_failure = errorcode; }
}  // namespace pc
