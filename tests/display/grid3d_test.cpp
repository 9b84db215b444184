// The 3D grid plot: set-up, the row store's movement, lines, faces and the
// type marker.
#include "display/grid3d.h"

#include <string>

#include "core/state.h"
#include "display/colors.h"
#include "display_fixture.h"
#include "pc/graphics.h"
#include "pc/image.h"
#include "ui/bitmaps.h"
#include "ui/menu_bar.h"

namespace display_testing {
namespace {

// Selects the grid mode and clears nullstill, so that the first frame skips reset_bars.
class Grid : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    set_mode(grid);
    core::nullstill = 0;
  }
  // setup_grid must follow each change of depth, because the rise and the shade rows are derived
  // from it.
  static void depth(int d) {
    display::grid_dybde = int16_t(d);
    display::setup_grid();
  }
  // Sets the flag of type 1, 2 or 3 and clears the other two. Type 0 leaves none set.
  static void type(int t) {
    display::grid_plot_vanlig = int16_t(t == 1);
    display::grid_plot_parabel = int16_t(t == 2);
    display::grid_plot_hyperbel = int16_t(t == 3);
  }
  // Every row r of the store flat at y = top - step * r.
  static void flat_rows(int top, int step) {
    // Fills all 50 rows whatever the depth, so that drawing beyond the depth would become visible.
    for (int r = 0; r < 50; ++r)
      for (int j = 0; j < 14; ++j) display::grid_stolpe[r][j] = int16_t(top - step * r);
  }
};

// The expected values fit a rise of 150 / depth and shade rows at 2 plus one, two and three times
// depth / 4, with both divisions truncated. Depth 20 gives a rise of 7 and a quarter of 5, hence
// 7, 12 and 17.
struct SetupCase {
  int depth;
  int16_t rise, farge1, farge2, farge3;
};

class GridSetup : public Grid, public testing::WithParamInterface<SetupCase> {};

TEST_P(GridSetup, DerivesRiseAndShadeRows) {
  const SetupCase& c = GetParam();
  depth(c.depth);
  EXPECT_EQ(display::grid_y_mellomrom, c.rise);
  EXPECT_EQ(display::grid_left, 10);
  EXPECT_EQ(display::grid_farge1, c.farge1);
  EXPECT_EQ(display::grid_farge2, c.farge2);
  EXPECT_EQ(display::grid_farge3, c.farge3);
}

INSTANTIATE_TEST_SUITE_P(Depths, GridSetup,
                         testing::Values(SetupCase{10, 15, 4, 6, 8}, SetupCase{50, 3, 14, 26, 38},
                                         SetupCase{1, 150, 2, 2, 2}, SetupCase{3, 50, 2, 2, 2},
                                         SetupCase{20, 7, 7, 12, 17},
                                         // outside 1..50: held to the nearest valid depth
                                         SetupCase{0, 150, 2, 2, 2}, SetupCase{-4, 150, 2, 2, 2},
                                         SetupCase{51, 3, 14, 26, 38}, SetupCase{1000, 3, 14, 26, 38}));

// Registers 58 and 61 hold the first and last grid shade; 63 and 33 are the red parts of those
// shades for colour choice 4.
TEST_F(Grid, SetupSetsTheShadesOfTheBarColour) {
  display::stolpe_farge = 4;
  depth(10);
  EXPECT_EQ(pc::screen().registers[58].r, 63);
  EXPECT_EQ(pc::screen().registers[61].r, 33);
}

struct MoveCase {
  const char* name;
  int type, depth;
  // Expected rows of column 0 after one update from flat rows 400 - 5r, for
  // the listed row numbers.
  std::vector<std::pair<int, int>> rows;
};

class GridMove : public Grid, public testing::WithParamInterface<MoveCase> {};

// The new bands enter at row 0 while each row within the depth takes over its nearer neighbour,
// lifted by the rise. Columns 0 and 13 are both checked, as a whole row must move alike.
TEST_P(GridMove, MovesEachRowBackByTheRiseAndTheTypesBend) {
  const MoveCase& c = GetParam();
  type(c.type);
  depth(c.depth);
  flat_rows(400, 5);
  frame(all_bands(380));
  EXPECT_EQ(display::grid_stolpe[0][0], 380) << c.name;
  for (auto [r, y] : c.rows) {
    EXPECT_EQ(display::grid_stolpe[r][0], y) << c.name << " row " << r;
    EXPECT_EQ(display::grid_stolpe[r][13], y) << c.name << " row " << r;
  }
}

// Row r after the update is (400 - 5 (r - 1)) - rise + k(r).
INSTANTIATE_TEST_SUITE_P(
    Types, GridMove,
    testing::Values(MoveCase{"even_10", 1, 10, {{1, 385}, {9, 345}, {10, 350}}},
                    MoveCase{"slowing_10", 2, 10, {{1, 385}, {4, 370 + 0}, {7, 355 + 1}, {9, 345 + 2}}},
                    MoveCase{"quickening_10", 3, 10, {{1, 385}, {7, 355 - 1}, {9, 345 - 2}}},
                    MoveCase{"slowing_50", 2, 50, {{25, 277 + 3}, {49, 157 + 12}}},
                    MoveCase{"quickening_50", 3, 50, {{49, 157 - 12}}},
                    MoveCase{"none_set", 0, 10, {{1, 395}, {9, 355}}}, MoveCase{"depth_1", 1, 1, {{1, 395}}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A smaller value is a taller bar, so the limit raises 100 and 329 to 330 and leaves 331 alone.
// The limited values are written back to the bars as well as to row 0.
TEST_F(Grid, LimitsTheBandsTo330) {
  Bands bands = all_bands(450);
  bands[0] = 100;
  bands[1] = 329;
  bands[2] = 331;
  frame(bands);
  EXPECT_EQ(core::stolpe[1], 330);
  EXPECT_EQ(core::stolpe[2], 330);
  EXPECT_EQ(core::stolpe[3], 331);
  EXPECT_EQ(display::grid_stolpe[0][0], 330);
}

TEST_F(Grid, SteadyToneEvenTypeClimbsFifteenRowsAStep) {
  for (int i = 0; i < 10; ++i) frame(400);
  // After ten frames the value in row r has moved r times by 15 screen rows, so row 9 stands at
  // 400 - 135 = 265.
  for (int r = 0; r < 10; ++r) EXPECT_EQ(display::grid_stolpe[r][5], 400 - 15 * r) << "row " << r;
  // Row 3's cross line: x from 40 to 430 at y = 355.
  EXPECT_NE(at(40 + 30 * 5 + 15, 355), 0);
  EXPECT_EQ(display::grid_stolpe[10][5], 450 - 5 * 10) << "rows beyond the depth keep the start-up ramp";
}

TEST_F(Grid, QuickeningDepth50ReachesTheTopOfTheScreen) {
  type(3);
  depth(50);
  for (int i = 0; i < 50; ++i) frame(330);
  // The first frame's value has moved 49 times by now. The rise of 3 alone would bring it from 330
  // to 183; the bend of type 3 takes it the rest of the way to row 1, still on the screen.
  EXPECT_EQ(display::grid_stolpe[49][0], 1);
}

// With the menu on, points left of and above the plot must keep the fill colour 5, while the right
// edge is cleared.
TEST_F(Grid, ClearsThePlotAreaOnly) {
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 639, 479);
  frame(450);
  EXPECT_EQ(at(5, 300), 5) << "left of the plot area";
  EXPECT_EQ(at(300, 90), 5) << "above the plot area";
  EXPECT_EQ(at(639, 200), 0);
  ui::meny_on_off = 0;
  bar(0, 0, 639, 479);
  frame(450);
  EXPECT_EQ(at(5, 300), 0) << "without the menu the whole screen is cleared";
}

struct ShadeCase {
  int depth;
  std::vector<uint8_t> colour_of_row;  // colour index of each row's cross line
};

class GridShades : public Grid, public testing::WithParamInterface<ShadeCase> {};

// Each row is drawn 10 columns further right and, with these values, 20 rows higher than the one
// before. The probe lies 200 columns along the row's line: row 3 is read at (240, 380).
TEST_P(GridShades, CrossLinesTakeTheirRowsShade) {
  const ShadeCase& c = GetParam();
  depth(c.depth);
  flat_rows(440, 20);
  display::tegn_grid();
  for (size_t r = 0; r < c.colour_of_row.size(); ++r)
    EXPECT_EQ(at(int(10 + 10 * r + 200), int(440 - 20 * r)), c.colour_of_row[r]) << "row " << r;
  EXPECT_EQ(at(10 + 10 * c.depth + 200, 440 - 20 * c.depth), 0) << "no row beyond the depth";
}

// Colour indexes 10 to 13 show registers 58 to 61. At depth 10 the shade rows are 4, 6 and 8, so
// rows 0 to 3 take 10 and rows 4 and 5 take 11. At depth 3 all three shade rows are 2, yet row 2
// takes 11 and not 13: the shade advances by one step only.
INSTANTIATE_TEST_SUITE_P(
    Depths, GridShades,
    testing::Values(ShadeCase{10, {10, 10, 10, 10, 11, 11, 12, 12, 13, 13}}, ShadeCase{3, {10, 10, 11}},
                    ShadeCase{1, {10}},
                    ShadeCase{18, {10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13}}));

TEST_F(Grid, DepthLinesChangeShadeAlongTheirLength) {
  depth(10);
  flat_rows(440, 20);
  display::tegn_grid();
  // Column 0's depth line runs from (10, 440) by (10, -20) a row; the middle
  // of each segment r - 1 -> r is in row r's shade.
  const uint8_t expected[] = {0, 10, 10, 10, 11, 11, 12, 12, 13, 13};
  // Entry 0 is a filler, since no segment leads to row 0. For r = 3 the probe is (35, 390),
  // halfway between (30, 400) and (40, 380).
  for (int r = 1; r < 10; ++r) EXPECT_EQ(at(10 + 10 * r - 5, 440 - 20 * r + 10), expected[r]) << "row " << r;
}

TEST_F(Grid, DepthOneDrawsOnlyTheFrontRow) {
  depth(1);
  flat_rows(440, 20);
  display::tegn_grid();
  EXPECT_EQ(at(200, 440), 10);
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) lit += at(x, y) != 0;
  // Fourteen points 30 columns apart span 13 * 30 = 390 columns, and both ends are lit.
  EXPECT_EQ(lit, 391) << "the one cross line from x = 10 to 400";
  pc::screen().reset();
  // A face needs two rows, so at depth 1 the fill must leave the blank screen blank.
  display::fill_grid();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(x, y), 0);
}

struct FaceCase {
  int depth;
  std::vector<uint8_t> colour_of_face;  // faces between rows r and r + 1
};

class GridFaces : public Grid, public testing::WithParamInterface<FaceCase> {};

// The probe is the middle of the face between columns 6 and 7, away from its outline: for face row
// 0 it is (210, 430). The last check reads a corner of that face, where the outline runs.
TEST_P(GridFaces, BackToFrontInShadesFromTheFarthest) {
  const FaceCase& c = GetParam();
  depth(c.depth);
  flat_rows(440, 20);
  display::fill_grid();
  for (size_t r = 0; r < c.colour_of_face.size(); ++r)
    EXPECT_EQ(at(int(10 * r + 30 * 6 + 30), int(440 - 20 * r - 10)), c.colour_of_face[r]) << "face row " << r;
  EXPECT_EQ(at(10 + 30 * 6, 440), 0) << "outlined in colour 0";
}

INSTANTIATE_TEST_SUITE_P(Depths, GridFaces,
                         testing::Values(FaceCase{10, {10, 10, 10, 10, 10, 11, 11, 12, 12}},
                                         FaceCase{4, {13, 13, 13}}, FaceCase{5, {10, 10, 10, 10}},
                                         FaceCase{3, {13, 13}}));

TEST_F(Grid, FacesNearerCoverFarther) {
  depth(10);
  // With a step of 0 the unfolded faces have no height, so only the rows changed below give
  // visible faces.
  flat_rows(450, 0);
  // A fold: the faces of rows 4-5 (shade 58) and 5-6 (shade 59) overlap on screen.
  for (int j = 0; j < 14; ++j) {
    display::grid_stolpe[4][j] = 400;
    display::grid_stolpe[5][j] = 300;
    display::grid_stolpe[6][j] = 400;
  }
  // At y = 350 the nearer faces span x = 55 to 445 and the farther ones 65 to 455. So x = 255 lies
  // in both and shows which was drawn last, while x = 450 lies in the farther one alone.
  display::fill_grid();
  EXPECT_EQ(at(255, 350), 10) << "the nearer face, drawn last";
  EXPECT_EQ(at(450, 350), 11) << "the farther face where nothing covers it";
}

struct TypeMarker {
  int type;
  int marked_x;  // -1: none
};

class GridTypeMarker : public Grid, public testing::WithParamInterface<TypeMarker> {};

// The three places do not follow the type numbers: from left to right they belong to types 1, 3
// and 2. The background of 5 shows whether anything is painted outside the boxes.
TEST_P(GridTypeMarker, PutsTheRedButtonAtTheChosenType) {
  const TypeMarker& c = GetParam();
  type(c.type);
  setfillstyle(SOLID_FILL, 5);
  bar(0, 200, 200, 240);
  display::paint_grid_type();
  for (int place : {23, 63, 99}) {
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 8; ++x) {
        int want = 7;
        // The button covers 8 of the box's 9 rows; the last row keeps colour 7 even at the chosen
        // place.
        if (place == c.marked_x && y < 8) want = pc::image_pixel(ui::bitmaps::red_button, x, y);
        ASSERT_EQ(at(place + x, 219 + y), want) << "place " << place << " " << x << "," << y;
      }
  }
  // The box covers columns 23 to 30, so the columns on both sides of it must be untouched.
  EXPECT_EQ(at(22, 219), 5);
  EXPECT_EQ(at(31, 219), 5);
}

INSTANTIATE_TEST_SUITE_P(Types, GridTypeMarker,
                         testing::Values(TypeMarker{1, 23}, TypeMarker{3, 63}, TypeMarker{2, 99},
                                         TypeMarker{0, -1}));

}  // namespace
}  // namespace display_testing
