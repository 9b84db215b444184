// Draws the title and closing pictures with the stand-in PC's graphics calls
// and writes them as OUTDIR/kvimo1.dat and OUTDIR/kvimo2.dat.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/graphics.h"
#include "pc/picture.h"
#include "pc/screen.h"

namespace {

// Paints two 16-colour VGA pictures on the emulated screen and saves each to a file. Both are
// built in layers, where later drawing covers earlier: glow, grid, bars, then text and border. The
// helpers share the screen and its current colour, fill and text style, so each sets what it needs
// before drawing. The single screen also fixes the order in main: a picture is written before the
// next one is drawn.
enum Colour {
  backdrop = 0,
  grid = 1,
  bar_low = 2,
  bar_lower_mid = 3,
  bar_mid = 4,
  bar_high = 5,
  glow_outer = 6,
  caption = 7,
  shadow = 8,
  bar_top = 9,
  glow_inner = 10,
  title_low = 11,
  title_mid = 12,
  title_high = 13,
  trace = 14,
  white = 15,
};

struct PaletteEntry {
  int colour, r, g, b;
};

// The components are VGA DAC levels from 0 to 63, not 0 to 255.
constexpr PaletteEntry palette[16] = {
    {backdrop, 0, 0, 8},     {grid, 5, 9, 22},         {bar_low, 0, 40, 14},    {bar_lower_mid, 22, 52, 0},
    {bar_mid, 58, 56, 0},    {bar_high, 63, 34, 0},    {glow_outer, 3, 5, 20},  {caption, 44, 46, 52},
    {shadow, 0, 0, 2},       {bar_top, 63, 8, 6},      {glow_inner, 8, 13, 34}, {title_low, 18, 38, 63},
    {title_mid, 36, 54, 63}, {title_high, 58, 62, 63}, {trace, 0, 48, 50},      {white, 63, 63, 63},
};

constexpr int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void open_screen() {
  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  const pc::Screen& s = pc::screen();
  // setrgbpalette addresses a DAC register, not a pixel colour, so the colour number first goes
  // through the screen's attribute table.
  for (const PaletteEntry& e : palette) setrgbpalette(s.attribute[e.colour], e.r, e.g, e.b);
}

// A soft elliptic glow: two bands whose edges are dithered.
void glow(int cx, int cy, int rx, int ry) {
  for (int y = std::max(0, cy - ry); y <= std::min(pc::screen_height - 1, cy + ry); ++y)
    for (int x = std::max(0, cx - rx); x <= std::min(pc::screen_width - 1, cx + rx); ++x) {
      const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
      const double d = dx * dx + dy * dy;
      // Gives 16 evenly spaced levels from 0.03125 to 0.96875, repeating every 4 pixels both ways.
      const double threshold = (bayer4[y & 3][x & 3] + 0.5) / 16.0;
      // d is the squared distance from the centre, 1 on the ellipse. The inner edge is scattered
      // between about 0.256 and 0.444 and the outer one between 0.6125 and 0.9875, so the glow
      // stays inside the ellipse.
      if (d < 0.25 + 0.2 * threshold)
        putpixel(x, y, glow_inner);
      else if (d < 0.6 + 0.4 * threshold)
        putpixel(x, y, glow_outer);
    }
}

void dot_grid(int top, int bottom) {
  // Counts up from the bottom, so the lowest dotted row lies exactly on bottom whatever the
  // height.
  for (int y = bottom; y >= top; y -= 20)
    for (int x = 0; x < pc::screen_width; x += 4) putpixel(x, y, grid);
  for (int x = 10; x < pc::screen_width; x += 40)
    for (int y = top; y <= bottom; y += 4) putpixel(x, y, grid);
}

// Fill colour of the analyser bars by height above the base line.
int bar_colour_at(int height) {
  if (height < 40) return bar_low;
  if (height < 80) return bar_lower_mid;
  if (height < 120) return bar_mid;
  if (height < 150) return bar_high;
  return bar_top;
}

// Bars in the line pattern, like LED segments, with a white peak above each.
void analyser_bars(int base, int count, int left, int pitch, int width, double scale, double phase) {
  for (int i = 0; i < count; ++i) {
    // Runs from 0 at the first bar to 1 at the last, so count must be at least 2.
    const double t = double(i) / (count - 1);
    // A bell curve over a floor of 0.3, with its peak of 1.0 at t = 0.22, left of the middle.
    const double envelope = 0.3 + 0.7 * std::exp(-std::pow((t - 0.22) / 0.3, 2));
    const double ripple = 0.75 + 0.25 * std::sin(i * 1.9 + phase) * std::cos(i * 0.7);
    const int height = int(170 * scale * envelope * ripple);
    const int x1 = left + i * pitch, x2 = x1 + width - 1;
    for (int h = 0; h < height; h += 4) {
      setfillstyle(LINE_FILL, bar_colour_at(h));
      // Segments are four rows high, and the max cuts the last one so that the bar is exactly
      // height rows. With height 10 the third segment starts at h = 8 and covers only base - 9 to
      // base - 8.
      bar(x1, base - h, x2, std::max(base - h - 3, base - height + 1));
    }
    setfillstyle(SOLID_FILL, white);
    // The remainder varies the gap from bar to bar without random numbers: bar 2 gets 14 % 11 = 3,
    // so its peak sits at base - height - 9.
    const int peak = base - height - 6 - (i * 7) % 11;
    bar(x1, peak, x2, peak + 1);
  }
}

void waveform(int centre, int amplitude) {
  setcolor(trace);
  moveto(0, centre);
  // Goes one step past the right edge, so that the line reaches the last column.
  for (int x = 4; x < pc::screen_width + 4; x += 4) {
    const double t = x / 640.0;
    const double y = std::sin(t * 37) * 0.6 + std::sin(t * 91 + 1) * 0.3 + std::sin(t * 7) * 0.4;
    // The last sine is near 0 at both screen edges and 1 in the middle, so the wave fades out
    // towards the sides.
    lineto(x, centre + int(amplitude * y * std::sin(t * 3.14159)));
  }
}

// Large bold text (each stroke drawn twice, half a stroke apart) with a drop
// shadow, shaded from light (top) to darker (bottom).
void shaded_title(int cx, int top, int size, const char* text) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  const int cell = 8 * size, bold = size / 2;
  setcolor(shadow);
  // The shadow has to come first, for the title must cover it where they overlap.
  for (int dx : {0, bold}) outtextxy(cx + dx + size / 2 + 2, top + size / 2 + 2, text);
  // White only marks the glyph pixels for the loop below, which recolours every white pixel in the
  // title's rows across the full width. Other white drawing in those rows must wait until after
  // this call.
  const int marker = white;
  setcolor(marker);
  for (int dx : {0, bold}) outtextxy(cx + dx, top, text);
  pc::Screen& s = pc::screen();
  for (int y = top; y < top + cell && y < pc::screen_height; ++y) {
    const int row = (y - top) * 7 / cell;  // glyph row 0..6
    const int shade = row < 2 ? title_high : row < 4 ? title_mid : title_low;
    for (int x = 0; x < pc::screen_width; ++x)
      if (s.pixels[y][x] == marker) s.pixels[y][x] = uint8_t(shade);
  }
}

void caption_text(int cx, int top, int size, int colour, const char* text) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  setcolor(colour);
  outtextxy(cx, top, text);
}

void frequency_axis(int y) {
  static const char* const labels[] = {"50", "100", "200", "500", "1K", "2K", "5K", "10K"};
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  setcolor(caption);
  for (int i = 0; i < 8; ++i) outtextxy(40 + i * 80, y, labels[i]);
}

void frame_border() {
  setcolor(grid);
  line(0, 0, 639, 0);
  line(639, 0, 639, 479);
  line(639, 479, 0, 479);
  line(0, 479, 0, 0);
}

void draw_title() {
  open_screen();
  glow(320, 110, 330, 110);
  dot_grid(230, 440);
  waveform(330, 60);
  // The last of the 32 bars covers columns 622 to 637, just inside the border.
  analyser_bars(440, 32, 2, 20, 16, 1.0, 0.0);
  setfillstyle(SOLID_FILL, caption);
  bar(0, 442, 639, 442);
  frequency_axis(450);
  shaded_title(320, 60, 9, "TORMELD");
  setcolor(white);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  // The title is 7 letters of 72 pixels centred on 320, so it ends at 572, where this text is
  // right-aligned.
  outtextxy(572, 138, "1.0");
  caption_text(320, 176, 2, caption, "Real-time audio spectrum analyser");
  frame_border();
}

void draw_closing() {
  open_screen();
  glow(320, 230, 340, 150);
  dot_grid(330, 440);
  // At scale 0.55 a bar stays below 94 rows, so it never reaches the bar_high and bar_top colours.
  analyser_bars(440, 32, 2, 20, 16, 0.55, 2.0);
  setfillstyle(SOLID_FILL, caption);
  bar(0, 442, 639, 442);
  caption_text(320, 120, 3, caption, "Thank you for using");
  shaded_title(320, 176, 8, "TORMELD");
  caption_text(320, 262, 2, white, "See you again!");
  frame_border();
}

bool write(const std::string& path) {
  if (pc::write_picture_file(path, pc::picture_of_screen(pc::screen()))) return true;
  std::fprintf(stderr, "tormeld-make-pictures: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

// Exits with 2 for wrong usage and 1 when a picture cannot be written; a failure on the second
// leaves the first file in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tormeld-make-pictures OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  draw_title();
  if (!write(dir + "/kvimo1.dat")) return 1;
  draw_closing();
  if (!write(dir + "/kvimo2.dat")) return 1;
  closegraph();
  return 0;
}
