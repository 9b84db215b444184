// The terminal machine's picture: where it lands, what its cells show as a
// terminal reads them back, and how little is sent for a change.
#include "machines/term/cell_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machines/common/render_frame.h"
#include "machines/term/colours.h"
#include "support/cell_terminal.h"

namespace {

constexpr int sw = machine::screen_width, sh = machine::screen_height;

// Height counts pixels, two to a cell row: 50 rows give 100 pixels and a 4:3 width of 133, leaving
// (160 - 133) / 2 = 13 columns at the left. The picture stops growing at 640 x 480, so 1000 x 400
// cells leave 180 columns at the left and (400 - 240) / 2 = 80 cell rows above. A terminal of 2 x
// 1 gets an empty picture.
TEST(TermLayout, LargestFourByThreePictureCentred) {
  struct {
    int columns, rows;
    term::Layout want;
  } cases[] = {
      {80, 24, {80, 24, 64, 48, 8, 0}},       {160, 50, {160, 50, 133, 100, 13, 0}},
      {640, 240, {640, 240, 640, 480, 0, 0}}, {1000, 400, {1000, 400, 640, 480, 180, 80}},
      {200, 20, {200, 20, 53, 40, 73, 0}},    {2, 1, {2, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    term::Layout got = term::layout_for(c.columns, c.rows);
    EXPECT_EQ(got.width, c.want.width) << c.columns << " x " << c.rows;
    EXPECT_EQ(got.height, c.want.height) << c.columns << " x " << c.rows;
    EXPECT_EQ(got.left, c.want.left) << c.columns << " x " << c.rows;
    EXPECT_EQ(got.top, c.want.top) << c.columns << " x " << c.rows;
  }
}

// A screen the test changes band by band, presented as pc presents it.
struct Frames {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<std::size_t>(sw) * sh, 0);
  machine::FrameView view;
  Frames() {
    // The view points into this object's own pixels, so a copied Frames would still show the
    // pixels of the original.
    view.pixels = pixels.data();
    // Sixteen distinct colours with components from 0 to 63, so that a wrong colour index shows up
    // as a wrong colour.
    for (int i = 0; i < 16; ++i) {
      view.colours[i][0] = static_cast<uint8_t>(i * 4);
      view.colours[i][1] = static_cast<uint8_t>(63 - i * 4);
      view.colours[i][2] = static_cast<uint8_t>((i * 23) % 64);
    }
  }
  // Fills a rectangle whose bottom and right are exclusive. The view records just the rows of the
  // latest call and nothing about columns, so the screen has to find out for itself which cells in
  // those rows differ.
  void band(int top, int bottom, uint8_t colour, int left = 0, int right = sw) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) pixels[static_cast<std::size_t>(y) * sw + x] = colour;
    view.changed_top = top;
    view.changed_bottom = bottom;
  }
};

// Draws the frame separately with common::render_frame and compares it with what the terminal
// ended up showing. It needs a terminal of 640 x 240 cells, where screen row y is in cell row y /
// 2 and an odd y is the lower half. Five wrong pixels end the search, to keep a failure readable.
void expect_shows(const testing_support::CellTerminal& t, const machine::FrameView& view, const char* when) {
  std::vector<uint32_t> argb(static_cast<std::size_t>(sw) * sh);
  common::render_frame(view, argb.data());
  int wrong = 0;
  for (int y = 0; y < sh && wrong < 5; ++y)
    for (int x = 0; x < sw && wrong < 5; ++x) {
      uint32_t want = argb[static_cast<std::size_t>(y) * sw + x] & 0xffffff;
      uint32_t got = t.pixel(x, y / 2, y & 1);
      if (got != want) {
        ++wrong;
        ADD_FAILURE() << when << ": pixel " << x << "," << y << " shows " << std::hex << got << " not "
                      << want;
      }
    }
}

TEST(CellScreen, ReadBackEqualsTheFrameAfterEveryChange) {
  // At 640 x 240 cells each cell half is one screen pixel.
  term::CellScreen screen(term::ColourDepth::direct);
  screen.resize(640, 240);
  testing_support::CellTerminal terminal(640, 240);
  Frames f;
  // The fixed seed makes a failing step come back on the next run.
  std::mt19937 random(7);
  std::string out;
  for (int step = 0; step < 40; ++step) {
    int top = static_cast<int>(random() % sh);
    int bottom = std::min(sh, top + 1 + static_cast<int>(random() % 40));
    int left = static_cast<int>(random() % sw);
    f.band(top, bottom, static_cast<uint8_t>(random() % 16), left,
           std::min(sw, left + 1 + static_cast<int>(random() % 200)));
    // The pointer moves independently of the changed band and is hidden at every third step, so
    // the update must also repair the place it left, which the changed rows need not include.
    f.view.pointer_visible = step % 3 != 0;
    f.view.pointer_x = static_cast<int>(random() % sw);
    f.view.pointer_y = static_cast<int>(random() % sh);
    out.clear();
    screen.update(f.view, out);
    // The terminal keeps its cells from step to step, so a change that was not sent stays visible
    // as a stale pixel.
    terminal.feed(out);
    expect_shows(terminal, f.view, ("step " + std::to_string(step)).c_str());
  }
  out.clear();
  // redraw is given no frame and must work from what the screen remembers; the fresh terminal has
  // seen nothing, so any cell left out would show.
  screen.redraw(out);
  testing_support::CellTerminal fresh(640, 240);
  fresh.feed(out);
  expect_shows(fresh, f.view, "redrawn");
}

TEST(CellScreen, SendsOnlyTheCellsThatChanged) {
  term::CellScreen screen(term::ColourDepth::direct);
  screen.resize(160, 50);
  testing_support::CellTerminal terminal(160, 50);
  Frames f;
  std::string out;
  screen.update(f.view, out);
  terminal.feed(out);
  // The first update has to draw the whole picture of 133 columns by 50 cell rows.
  EXPECT_EQ(terminal.cells_drawn(), 133 * 50);
  // Rows 0..9 wholly changed but only columns 0..47 of them: 10 shrunk
  // pixels across, one cell row (rows 0..4.8 and 4.8..9.6 are its halves,
  // row 9 belongs to the next).
  f.band(0, 10, 5, 0, 48);
  out.clear();
  screen.update(f.view, out);
  int before = terminal.cells_drawn();
  terminal.feed(out);
  // A shrunk pixel spans 640 / 133 = 4.81 screen columns, so the tenth covers about 43.3 to 48.1
  // and is the last one that columns 0 to 47 touch.
  EXPECT_EQ(terminal.cells_drawn() - before, 2 * 10);
  // The same frame again: nothing to send.
  out.clear();
  // The view still names rows 0 to 9 as changed, so empty output shows that the cells' colours
  // decide what is sent, not the changed rows alone.
  screen.update(f.view, out);
  EXPECT_TRUE(out.empty());
}

TEST(CellScreen, ShrunkPixelsAverageWhatTheyCover) {
  term::CellScreen screen(term::ColourDepth::direct);
  screen.resize(80, 24);  // boxes of 10 x 10 screen pixels
  Frames f;
  for (int i = 0; i < 16; ++i) f.view.colours[i][0] = f.view.colours[i][1] = f.view.colours[i][2] = 0;
  f.view.colours[1][0] = f.view.colours[1][1] = f.view.colours[1][2] = 63;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; x += 2)
      f.pixels[static_cast<std::size_t>(y) * sw + x] = 1;  // every other column white
  testing_support::CellTerminal terminal(80, 24);
  std::string out;
  screen.update(f.view, out);
  terminal.feed(out);
  // Five white and five black columns in a box average 127.5, which rounds up to 0x80. The 8 is
  // the empty margin left of the picture, (80 - 64) / 2.
  EXPECT_EQ(terminal.pixel(8 + 20, 10, false), 0x808080u);  // half white, rounded
  EXPECT_EQ(terminal.pixel(3, 10, false), 0u) << "outside the picture";
}

// Mouse cells count from 1. Column 72 is shrunk pixel 72 - 1 - 8 = 63, whose ten screen columns
// have their middle at 635; row 24 has its upper pixel at 46, so y is 465.
TEST(CellScreen, MouseCellsMapToThePixelsTheyShow) {
  term::CellScreen screen(term::ColourDepth::direct);
  screen.resize(80, 24);
  struct {
    int column, row;
    int x, y;
    bool inside;
  } cases[] = {
      {9, 1, 5, 5, true},        // the first cell: the middle of its upper pixel
      {72, 24, 635, 465, true},  // the last
      {40, 3, 315, 45, true},    // on Exit Spectrum
      {1, 1, 5, 5, false},       // left of the picture: its edge
      {80, 24, 635, 465, false},
  };
  for (const auto& c : cases) {
    // The start values are no valid position, so the checks also prove that a cell outside the
    // picture still sets x and y, moved to the nearest edge.
    int x = -1, y = -1;
    EXPECT_EQ(screen.cell_to_screen(c.column, c.row, x, y), c.inside) << c.column << "," << c.row;
    EXPECT_EQ(x, c.x) << c.column << "," << c.row;
    EXPECT_EQ(y, c.y) << c.column << "," << c.row;
  }
}

// Direct colour passes through, while the other depths give palette indices. In the 256 colours
// the cube starts at 16: 0x5f87af has levels 1, 2 and 3, so 16 + 36 + 12 + 3 = 67. The grey ramp
// starts at 232 with 8 and rises by 10, so 0x80 is 232 + 12 = 244.
TEST(TermColours, QuantisedToWhatTheDepthShows) {
  using term::ColourDepth;
  struct {
    uint32_t rgb;
    ColourDepth depth;
    uint32_t want;
  } cases[] = {
      {0x123456, ColourDepth::direct, 0x123456}, {0x000000, ColourDepth::palette256, 16},
      {0xffffff, ColourDepth::palette256, 231},  {0xff0000, ColourDepth::palette256, 196},
      {0x808080, ColourDepth::palette256, 244},  {0x5f87af, ColourDepth::palette256, 67},
      {0x000000, ColourDepth::ansi16, 0},        {0xff0000, ColourDepth::ansi16, 9},
      {0x0000aa, ColourDepth::ansi16, 4},        {0xeeeeee, ColourDepth::ansi16, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(term::quantise(c.rgb, c.depth), c.want) << std::hex << c.rgb;
}

TEST(TermColours, PaletteDepthsReadBackAsTheirNearestColour) {
  for (term::ColourDepth depth : {term::ColourDepth::palette256, term::ColourDepth::ansi16}) {
    term::CellScreen screen(depth);
    screen.resize(640, 240);
    Frames f;
    std::string out;
    screen.update(f.view, out);
    testing_support::CellTerminal terminal(640, 240);
    terminal.feed(out);
    std::vector<uint32_t> argb(static_cast<std::size_t>(sw) * sh);
    common::render_frame(f.view, argb.data());
    // quantise gives an index and xterm_colour the RGB value that index stands for, so the
    // comparison is of the colour seen, not of the escape sequence. The pixels all hold colour 0,
    // full green, so one of them is enough.
    uint32_t want = term::quantise(argb[0], depth);
    // The 16 colours are the palette's first 16.
    EXPECT_EQ(terminal.pixel(0, 0, false), testing_support::xterm_colour(static_cast<int>(want)));
  }
}

}  // namespace
