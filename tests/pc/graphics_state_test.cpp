// Opening and closing graphics, errors, the drawing state's defaults and the
// palette registers as the presented picture shows them.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "machine/machine.h"
#include "pc/present.h"

namespace {

using graphics_testing::GraphicsTest;

// Reads the colour from the picture handed to the machine, so the step from drawing colour to
// palette register is part of what is tested.
std::array<int, 3> shown(int colour_index) {
  const machine::FrameView view = pc::current_view();
  return {view.colours[colour_index][0], view.colours[colour_index][1], view.colours[colour_index][2]};
}

// Changes the colour, fill, text settings, position, pixels and palette first, so that a default
// left unrestored by the second initgraph shows up below.
TEST_F(GraphicsTest, InitgraphClearsTheScreenAndRestoresTheDefaults) {
  setcolor(3);
  setfillstyle(LINE_FILL, 4);
  settextjustify(RIGHT_TEXT, BOTTOM_TEXT);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 4);
  moveto(200, 200);
  bar(0, 0, 639, 479);
  setrgbpalette(0, 10, 20, 30);
  // Register 56 is the one behind colour 8, which is why colour 8 is checked after the reopening.
  setrgbpalette(56, 1, 2, 3);

  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "C:\\BORLANDC\\BGI");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_TRUE(pc::graphics_open());
  EXPECT_EQ(count(0), 640 * 480);
  EXPECT_EQ(shown(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(shown(8), (std::array<int, 3>{21, 21, 21}));
  EXPECT_EQ(getcolor(), 15);

  bar(0, 0, 0, 3);  // solid fill in colour 15
  EXPECT_EQ(count(15, {0, 0, 0, 3}), 4);
  outtextxy(100, 100, "T");  // left and top, size 1
  // Text at size 4 or justified to the right or bottom would put a different number of pixels in
  // this 8 by 8 cell.
  EXPECT_EQ(count(15, {100, 100, 107, 107}), 5 + 6);
  lineto(0, 5);  // from 0,0
  EXPECT_EQ(pixel(0, 5), 15);
  // The bar above ends at row 3, so this pixel can only come from a line that started at 0,0.
  EXPECT_EQ(pixel(0, 4), 15);
}

TEST_F(GraphicsTest, DetectChoosesTheVgaHighMode) {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
}

struct OpenFailure {
  const char* name;
  int forced;  // passed to fail_next_initgraph, 0 for none
  int driver, mode;
  int result;
};

class InitgraphFailure : public testing::TestWithParam<OpenFailure> {
 protected:
  // A forced failure that was not used up would otherwise hit the initgraph of a later test.
  void TearDown() override { pc::fail_next_initgraph(grOk); }
};

TEST_P(InitgraphFailure, ReportsTheCodeOnceAndLeavesGraphicsClosed) {
  const OpenFailure& f = GetParam();
  // Graphics may still be open from an earlier test, and the closed state checked below has to be
  // the result of this failure.
  closegraph();
  pc::fail_next_initgraph(f.forced);
  int driver = f.driver, mode = f.mode;
  initgraph(&driver, &mode, "");
  EXPECT_FALSE(pc::graphics_open());
  // On failure the error code is also written over the driver variable, so both inputs must be set
  // again before the next attempt.
  EXPECT_EQ(driver, f.result);
  EXPECT_EQ(graphresult(), f.result);
  EXPECT_EQ(graphresult(), grOk) << "graphresult clears the error";

  driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grOk) << "only the next initgraph fails";
  EXPECT_TRUE(pc::graphics_open());
}

// The first two codes are forced from outside. The last two force nothing and fail because of the
// driver or mode asked for.
INSTANTIATE_TEST_SUITE_P(Codes, InitgraphFailure,
                         testing::Values(OpenFailure{"no_vga", grNotDetected, VGA, VGAHI, grNotDetected},
                                         OpenFailure{"no_driver", grFileNotFound, VGA, VGAHI, grFileNotFound},
                                         OpenFailure{"bad_driver", 0, 3, 0, grInvalidDriver},
                                         OpenFailure{"bad_mode", 0, VGA, VGALO, grInvalidMode}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsErrors, EveryCodeHasItsOwnShortMessage) {
  std::set<std::string> messages;
  for (int code : std::vector<int>{grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver,
                                   grNoLoadMem, grInvalidMode, grError, -99}) {
    const std::string m = grapherrormsg(code);
    EXPECT_FALSE(m.empty());
    EXPECT_LT(m.size(), 60u);
    // insert() reports false for a text already in the set, so two codes sharing a message fail
    // here. The unknown code -99 needs a message of its own as well.
    EXPECT_TRUE(messages.insert(m).second) << m;
  }
}

TEST_F(GraphicsTest, ClosegraphReturnsToABlankTextScreen) {
  setfillstyle(SOLID_FILL, 9);
  bar(0, 0, 639, 479);
  setrgbpalette(57, 60, 0, 0);
  closegraph();
  EXPECT_FALSE(pc::graphics_open());
  EXPECT_EQ(count(0), 640 * 480);
  // Closing restores the default palette: colour 9 shows register 57, which had been set to 60, 0,
  // 0. cleardevice, by contrast, leaves the palette alone.
  EXPECT_EQ(shown(9), (std::array<int, 3>{21, 21, 63}));
}

TEST_F(GraphicsTest, CleardeviceBlanksEveryPixelAndKeepsThePalette) {
  setfillstyle(SOLID_FILL, 7);
  bar(-5, -5, 700, 700);
  setrgbpalette(7, 40, 40, 43);
  cleardevice();
  EXPECT_EQ(count(0), 640 * 480);
  EXPECT_EQ(shown(7), (std::array<int, 3>{40, 40, 43}));
}

struct RegisterCase {
  int colour;     // drawing colour
  int register_;  // the palette register it shows
};

class PaletteRegister : public GraphicsTest, public testing::WithParamInterface<RegisterCase> {};

TEST_P(PaletteRegister, ReprogrammingItRecoloursWhatIsAlreadyDrawn) {
  const auto [colour, register_] = GetParam();
  setfillstyle(SOLID_FILL, colour);
  bar(10, 10, 20, 20);
  setrgbpalette(register_, 60, 1, 33);
  const machine::FrameView view = pc::current_view();
  // Row 15, column 15 lies inside the bar. The stored pixel keeps its colour number, and only the
  // lookup behind it changes.
  EXPECT_EQ(view.pixels[15 * 640 + 15], colour);
  EXPECT_EQ(shown(colour), (std::array<int, 3>{60, 1, 33}));
  // 69 keeps 5 once its higher bits are dropped, while 255 and -1 both become 63.
  setrgbpalette(register_, 64 + 5, 255, -1);  // six bits of each value
  EXPECT_EQ(shown(colour), (std::array<int, 3>{5, 63, 63}));
}

// The register number differs from the colour for 6, which uses 20, and for the colours from 8 up,
// which use 56 onward.
INSTANTIATE_TEST_SUITE_P(StandardAttributes, PaletteRegister,
                         testing::Values(RegisterCase{0, 0}, RegisterCase{1, 1}, RegisterCase{5, 5},
                                         RegisterCase{6, 20}, RegisterCase{7, 7}, RegisterCase{8, 56},
                                         RegisterCase{9, 57}, RegisterCase{13, 61}, RegisterCase{15, 63}));

TEST_F(GraphicsTest, ARegisterNoColourShowsChangesNothingOnScreen) {
  setfillstyle(SOLID_FILL, 6);
  bar(0, 0, 639, 479);
  setrgbpalette(6, 63, 0, 0);  // colour 6 shows register 20, not 6
  EXPECT_EQ(shown(6), (std::array<int, 3>{42, 21, 0}));
  // Colour 6 was compared with its exact default above; the other colours need only show that none
  // of them picked up the new red.
  for (int c = 0; c < 16; ++c)
    if (c != 6) {
      EXPECT_NE(shown(c), (std::array<int, 3>{63, 0, 0})) << "colour " << c;
    }
}

}  // namespace
