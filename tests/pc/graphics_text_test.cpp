// outtextxy() and the 8 x 8 font: glyph placement, justification, scaling,
// clipping, and the font's own table.
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "graphics_fixture.h"
#include "pc/font.h"

namespace {

using graphics_testing::GraphicsTest;

// Row and column run from 0 to 7. Column 0 is the leftmost pixel and tests the top bit: column 0
// uses mask 0x80, column 7 uses 0x01.
bool glyph_bit(unsigned char c, int row, int column) { return pc::font_glyph(c)[row] & (0x80 >> column); }

// Gives the pixel count for text that is wholly on screen: a set font bit becomes a size x size
// square, so one bit at size 3 adds 9. Characters are read as unsigned char so that codes above
// 127 don't turn negative.
int lit_pixels(const std::string& text, int size) {
  int n = 0;
  for (unsigned char c : text)
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) n += glyph_bit(c, r, b) ? size * size : 0;
  return n;
}

class TextTest : public GraphicsTest {
 protected:
  // Whether the text is drawn in `colour` with its first cell's top-left
  // corner at (left, top), at the scale, over a background of colour 0.
  // Pixels off the screen are skipped.
  static testing::AssertionResult drawn_at(const std::string& text, int left, int top, int size, int colour) {
    for (size_t i = 0; i < text.size(); ++i)
      for (int y = 0; y < 8 * size; ++y)
        for (int x = 0; x < 8 * size; ++x) {
          // Widened before adding because the clipping cases start close to the int limits: with
          // left = INT_MAX - 8, the last column of a four-character text is at INT_MAX + 23.
          const long long sx = (long long)left + (long long)i * 8 * size + x, sy = (long long)top + y;
          // Text that lies wholly off the screen skips each of its pixels and so succeeds. Those
          // cases show that the call returns, not what it drew.
          if (sx < 0 || sx >= pc::screen_width || sy < 0 || sy >= pc::screen_height) continue;
          // Integer division maps a screen pixel back to its font bit. At size 3, x = 0..2 gives
          // column 0 and x = 21..23 gives column 7.
          const int expected =
              glyph_bit(static_cast<unsigned char>(text[i]), y / size, x / size) ? colour : 0;
          if (pixel(int(sx), int(sy)) != expected)
            return testing::AssertionFailure() << "'" << text[i] << "' pixel " << sx << "," << sy << " is "
                                               << pixel(int(sx), int(sy)) << ", expected " << expected;
        }
    return testing::AssertionSuccess();
  }
};

struct Placement {
  const char* name;
  int horiz, vert, size;
  int x, y;
  const char* text;
  int left, top;  // where the first cell must start
};

class TextPlacement : public TextTest, public testing::WithParamInterface<Placement> {};

TEST_P(TextPlacement, PutsEveryGlyphInItsCellAndNothingElsewhere) {
  const Placement& p = GetParam();
  setcolor(4);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, p.size);
  settextjustify(p.horiz, p.vert);
  outtextxy(p.x, p.y, p.text);
  EXPECT_TRUE(drawn_at(p.text, p.left, p.top, p.size, 4));
  // drawn_at() looks only inside the text's own cells, so the total is what catches stray pixels
  // elsewhere. It needs placements that fit on the screen, since lit_pixels() knows nothing of
  // clipping.
  EXPECT_EQ(count(4), lit_pixels(p.text, p.size));
}

// Right and bottom justification make x or y the last pixel covered: "12dB" is 32 wide, so it
// starts at 44 - 32 + 1 = 13. Centring subtracts half the extent: "abc" is 24 wide and starts at
// 320 - 12 = 308.
INSTANTIATE_TEST_SUITE_P(
    Justification, TextPlacement,
    testing::Values(Placement{"left_top", LEFT_TEXT, TOP_TEXT, 1, 15, 460, "43Hz", 15, 460},
                    Placement{"center_top", CENTER_TEXT, TOP_TEXT, 1, 320, 470, "Use arrows", 280, 470},
                    Placement{"center_top_odd", CENTER_TEXT, TOP_TEXT, 1, 320, 10, "abc", 308, 10},
                    Placement{"right_top_ends_at_x", RIGHT_TEXT, TOP_TEXT, 1, 44, 85, "12dB", 13, 85},
                    Placement{"left_bottom", LEFT_TEXT, BOTTOM_TEXT, 1, 100, 200, "Ag", 100, 193},
                    Placement{"left_center", LEFT_TEXT, CENTER_TEXT, 1, 100, 200, "Ag", 100, 196},
                    Placement{"right_bottom", RIGHT_TEXT, BOTTOM_TEXT, 1, 639, 479, "10KHz", 600, 472},
                    Placement{"center_center", CENTER_TEXT, CENTER_TEXT, 1, 320, 240, "{|}~", 304, 236},
                    Placement{"size_two", LEFT_TEXT, TOP_TEXT, 2, 30, 40, "Mic", 30, 40},
                    Placement{"size_three_right", RIGHT_TEXT, TOP_TEXT, 3, 572, 138, "1.0", 501, 138},
                    Placement{"size_eight_center", CENTER_TEXT, TOP_TEXT, 8, 320, 60, "TORM", 192, 60},
                    Placement{"size_two_bottom", LEFT_TEXT, BOTTOM_TEXT, 2, 0, 479, "q", 0, 464}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, TextIsTransparentAndLeavesTheCurrentPositionAlone) {
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 100, 20);
  moveto(300, 300);
  setcolor(1);
  outtextxy(10, 5, "O");
  EXPECT_EQ(pixel(10, 5), 5) << "an unlit glyph pixel keeps the background";
  EXPECT_EQ(pixel(12, 5), 1);
  // lineto() starts at the current position, so (300, 300) takes colour 1 only if outtextxy() left
  // that position where moveto() put it.
  lineto(301, 300);
  EXPECT_EQ(pixel(300, 300), 1) << "outtextxy moved the current position";
}

struct ClippedText {
  const char* name;
  int x, y, size;
};

class TextClipping : public TextTest, public testing::WithParamInterface<ClippedText> {};

TEST_P(TextClipping, DrawsTheVisiblePixelsOfGlyphsAcrossAnEdge) {
  const ClippedText& c = GetParam();
  setcolor(15);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
  outtextxy(c.x, c.y, "HWM8");
  EXPECT_TRUE(drawn_at("HWM8", c.x, c.y, c.size, 15));
}

// At x = -11 the first cell is gone and the second loses three columns. At x = 620 the third cell
// starts at 636 and shows four columns. At y = 475 five rows remain.
INSTANTIATE_TEST_SUITE_P(Edges, TextClipping,
                         testing::Values(ClippedText{"left", -11, 100, 1}, ClippedText{"top", 50, -5, 1},
                                         ClippedText{"right", 620, 100, 1}, ClippedText{"bottom", 50, 475, 1},
                                         ClippedText{"corner_scaled", 630, 470, 4},
                                         ClippedText{"all_off_left", -40, 10, 1},
                                         ClippedText{"far_right", INT_MAX - 8, 0, 1},
                                         ClippedText{"far_up", 0, INT_MIN, 10},
                                         ClippedText{"int16", 32767, -32768, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, OutOfRangeCharactersDrawBlankCellsThatStillTakeTheirPlace) {
  setcolor(15);
  // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
  // the \xff escape.
  outtextxy(0, 0,
            "\x01\x7f\xff"
            "A");
  // Spaces stand for the three blank cells, so this leans on the space glyph being blank. The A
  // must start at x = 24.
  EXPECT_TRUE(drawn_at("   A", 0, 0, 1, 15));
}

TEST(Font, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  std::set<std::string> seen;
  for (int c = 33; c <= 126; ++c) {
    const uint8_t* g = pc::font_glyph(static_cast<unsigned char>(c));
    // The explicit length keeps rows that are zero from ending the string early, so whole glyphs
    // are compared.
    std::string rows(reinterpret_cast<const char*>(g), 8);
    EXPECT_NE(rows, std::string(8, '\0')) << "'" << char(c) << "' is blank";
    EXPECT_TRUE(seen.insert(rows).second) << "'" << char(c) << "' looks like another character";
  }
}

TEST(Font, SpaceAndCodesOutsideThePrintableRangeAreBlank) {
  for (int c : {0, 1, 31, 32, 127, 128, 200, 255}) {
    const uint8_t* g = pc::font_glyph(static_cast<unsigned char>(c));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r], 0) << "code " << c << " row " << r;
  }
}

TEST(Font, CapitalsAndDigitsSitOnTheSameBaseLine) {
  for (const char* set : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"})
    for (const char* c = set; *c; ++c) {
      const uint8_t* g = pc::font_glyph(static_cast<unsigned char>(*c));
      // Row 6 is the last row these characters use, which leaves row 7 empty between lines of text
      // set 8 pixels apart.
      EXPECT_NE(g[6], 0) << *c << " does not reach row 6";
      EXPECT_EQ(g[7], 0) << *c << " reaches below the base line";
    }
}

}  // namespace
