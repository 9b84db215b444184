// The colour choices, the grid shades and the disco lights.
#include "display/colors.h"

#include "core/state.h"
#include "display_fixture.h"
#include "pc/graphics.h"

namespace display_testing {
namespace {

// Plain ints let the tables be written without casts; the operator below compares them with a
// palette register.
struct Rgb {
  int r, g, b;
};

bool operator==(const pc::Rgb6& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Returns an AssertionResult so that a failure prints both colours. The int casts make the
// components print as numbers.
testing::AssertionResult register_is(int reg, Rgb want) {
  const pc::Rgb6 got = pc::screen().registers[reg];
  if (got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "register " << reg << " is (" << int(got.r) << ", " << int(got.g)
                                     << ", " << int(got.b) << "), want (" << want.r << ", " << want.g << ", "
                                     << want.b << ")";
}

// One choice with the colour expected in the register being set, and the shades expected in
// registers 58 to 61, in that order.
struct ChoiceRow {
  int choice;
  Rgb colour;
  Rgb shades[4];
};

// The shades cannot be computed from the colour by one rule, so each row spells them out: choice 8
// sets blue to 60 but its first shade has 63, and choice 1 has shades of quite another hue.
const ChoiceRow choice_rows[] = {
    {0, {0, 0, 63}, {{0, 0, 63}, {0, 0, 50}, {0, 0, 40}, {0, 0, 30}}},
    {1, {0, 0, 30}, {{63, 33, 63}, {53, 33, 63}, {43, 33, 63}, {33, 33, 53}}},
    {2, {0, 63, 63}, {{0, 63, 63}, {0, 53, 53}, {0, 43, 43}, {0, 33, 33}}},
    {3, {63, 30, 30}, {{63, 30, 30}, {53, 25, 25}, {43, 20, 20}, {33, 15, 15}}},
    {4, {63, 0, 0}, {{63, 0, 0}, {53, 0, 0}, {43, 0, 0}, {33, 0, 0}}},
    {5, {40, 0, 63}, {{40, 0, 63}, {30, 0, 53}, {20, 0, 43}, {10, 0, 33}}},
    {6, {63, 63, 0}, {{63, 63, 0}, {53, 53, 0}, {43, 43, 0}, {33, 33, 0}}},
    {7, {0, 63, 0}, {{0, 63, 0}, {0, 53, 0}, {0, 43, 0}, {0, 33, 0}}},
    {8, {40, 40, 60}, {{40, 40, 63}, {30, 30, 53}, {20, 20, 43}, {10, 10, 33}}},
    {9, {60, 60, 60}, {{63, 63, 63}, {53, 53, 53}, {43, 43, 43}, {33, 33, 33}}},
    {10, {0, 0, 10}, {{63, 0, 0}, {53, 0, 23}, {23, 0, 53}, {0, 0, 63}}},
    // anything else is choice 10
    {11, {0, 0, 10}, {{63, 0, 0}, {53, 0, 23}, {23, 0, 53}, {0, 0, 63}}},
    {-1, {0, 0, 10}, {{63, 0, 0}, {53, 0, 23}, {23, 0, 53}, {0, 0, 63}}},
    {1000, {0, 0, 10}, {{63, 0, 0}, {53, 0, 23}, {23, 0, 53}, {0, 0, 63}}},
};

class SetColors : public DisplayTest, public testing::WithParamInterface<ChoiceRow> {};

// Register 2 is the one whose change also rewrites the four grid shades.
TEST_P(SetColors, BarRegisterTakesTheChoiceAndTheGridShades) {
  const ChoiceRow& c = GetParam();
  display::set_colors(2, c.choice);
  EXPECT_TRUE(register_is(2, c.colour)) << "choice " << c.choice;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(register_is(58 + i, c.shades[i])) << "choice " << c.choice;
}

TEST_P(SetColors, OtherRegistersTakeTheChoiceOnly) {
  const ChoiceRow& c = GetParam();
  for (int reg : {1, 3, 4}) {
    // The colour (1, 2, 3) is no shade in the table, so a write to any of the four registers would
    // show.
    for (int i = 58; i <= 61; ++i) setrgbpalette(i, 1, 2, 3);
    display::set_colors(reg, c.choice);
    EXPECT_TRUE(register_is(reg, c.colour)) << "choice " << c.choice;
    for (int i = 58; i <= 61; ++i) EXPECT_TRUE(register_is(i, {1, 2, 3})) << "register " << reg;
  }
}

INSTANTIATE_TEST_SUITE_P(Choices, SetColors, testing::ValuesIn(choice_rows));

struct DiscoCase {
  const char* name;
  std::vector<std::pair<int, int16_t>> bars;  // bar number, value; the rest at 450
  Rgb colour;                                 // of register 2 afterwards
};

// Each case sets a few bars and names the colour that register 2 must hold after one call of
// farge_tull.
class DiscoLights : public DisplayTest, public testing::WithParamInterface<DiscoCase> {};

TEST_P(DiscoLights, ColourTheBarsAfterTheLoudestBand) {
  const DiscoCase& c = GetParam();
  // No winning bar in the cases gives (7, 8, 9), so finding it afterwards means that the register
  // was left alone.
  setrgbpalette(2, 7, 8, 9);
  for (int i = 58; i <= 61; ++i) setrgbpalette(i, 1, 2, 3);
  // Bar values are screen rows, so a smaller number is a taller bar and 450 is the base line. Bar
  // 1 at 449 already wins by a single row.
  for (int n = 1; n <= 14; ++n) core::stolpe[n] = 450;
  for (auto [n, v] : c.bars) core::stolpe[n] = v;
  display::farge_tull();
  EXPECT_TRUE(register_is(2, c.colour)) << c.name;
  for (int i = 58; i <= 61; ++i) EXPECT_TRUE(register_is(i, {1, 2, 3})) << "grid shades untouched";
}

// In the tallest case bar 12 at row 200 beats bar 13 at 250 and bar 2 at 300. In the tie bar 9 is
// written first, yet bar 3 wins, so the bar number decides and not the order of writing. The
// descriptions contain spaces, which test names may not, so the index names each case.
INSTANTIATE_TEST_SUITE_P(
    Winners, DiscoLights,
    testing::Values(DiscoCase{"silence keeps the colour", {}, {7, 8, 9}},
                    DiscoCase{"bar 1", {{1, 449}}, {50, 0, 0}}, DiscoCase{"bar 5", {{5, 300}}, {10, 0, 0}},
                    DiscoCase{"bar 6", {{6, 300}}, {60, 60, 0}}, DiscoCase{"bar 7", {{7, 300}}, {60, 60, 60}},
                    DiscoCase{"bar 8", {{8, 300}}, {0, 60, 0}}, DiscoCase{"bar 9", {{9, 300}}, {40, 40, 0}},
                    DiscoCase{"bar 10", {{10, 300}}, {0, 0, 10}},
                    DiscoCase{"bar 14", {{14, 300}}, {0, 0, 50}},
                    DiscoCase{"the tallest wins", {{2, 300}, {12, 200}, {13, 250}}, {0, 0, 30}},
                    DiscoCase{"a tie goes to the leftmost", {{9, 200}, {3, 200}}, {30, 0, 0}},
                    DiscoCase{"below the base line never wins", {{4, 451}}, {7, 8, 9}}),
    [](const testing::TestParamInfo<DiscoCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace display_testing
