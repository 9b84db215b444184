// The help panel: its lines, its drawing and how clicks close it.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/state.h"
#include "mouse/mouse.h"
#include "pc/screen.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Help = UiTest;

// Checks the help panel's text, its place on the screen and the click that closes it. A line of 78
// characters, 8 pixels wide each, starts at x 6 and ends at x 629, which is why the columns from
// 631 on must stay free of text. The closing tests share the flags help_on_off and meny_on_off
// with the menu code.
TEST_F(Help, LinesAreSeventyEightCharactersDrawnInsideThePanel) {
  for (const char* line : ui::help_lines) EXPECT_EQ(std::strlen(line), 78u) << line;
  ui::show_help();
  EXPECT_EQ(ui::help_on_off, 1);
  EXPECT_FALSE(any_pixel(631, 18, 637, 77, 15)) << "nothing white right of x 630";
  EXPECT_FALSE(any_pixel(631, 18, 637, 77, 0));
  EXPECT_TRUE(any_pixel(6, 20, 13, 27, 15)) << "first character of line 1";
  EXPECT_TRUE(any_pixel(622, 20, 629, 27, 15)) << "last character of line 1";
  EXPECT_EQ(pixel(300, 79), 8) << "lower shadow";
  EXPECT_EQ(pixel(300, 16), 15);
}

struct Closing {
  const char* name;
  int button;
  int x, y;
};

class HelpClosing : public UiTest, public testing::WithParamInterface<Closing> {};

TEST_P(HelpClosing, NextClickOnlyClosesThePanelAndShowsTheBar) {
  show_menu(false);
  // Set by hand to the state of a panel that stands in place of a shown bar.
  ui::meny_on_off = 1;
  ui::show_help();
  const Closing& c = GetParam();
  m.click(c.button, c.x, c.y);
  if (c.button == 0) {
    ASSERT_TRUE(mouse.Pressed(0));
    // A left click goes through the menu's click handler, a right click through init_meny, which
    // without the panel would hide a shown bar.
    EXPECT_EQ(ui::mus_meny(), 0);
  } else {
    ASSERT_TRUE(mouse.Pressed(1));
    ui::init_meny();
  }
  EXPECT_EQ(ui::help_on_off, 0);
  EXPECT_EQ(ui::meny_on_off, 1) << "the bar is shown, not hidden";
  EXPECT_EQ(core::avslutt, 0);
  EXPECT_EQ(mode(), normal);
  EXPECT_EQ(pixel(8, 7), 6) << "title plate of the bar";
}

// The first two land on Exit and Voice Analyzer, which would end the program or change the mode if
// the bar took the click.
const Closing closings[] = {
    {"LeftOnExit", 0, 300, 40},
    {"LeftOnVoiceAnalyzer", 0, 50, 70},
    {"LeftOnGraph", 0, 100, 300},
    {"Right", 1, 300, 300},
};
INSTANTIATE_TEST_SUITE_P(Clicks, HelpClosing, testing::ValuesIn(closings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui_test
