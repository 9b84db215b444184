// The text page: what console output writes there, how it is drawn, and when
// the screen shows it instead of the graphics picture.
#include "pc/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/mousedrv.h"
#include "pc/present.h"
#include "pc/runtime.h"
#include "pc/screen.h"
#include "support/script_machine.h"
#include "support/text_reader.h"

namespace {

using testing_support::joined;
using testing_support::read_text_page;

// Blanks at the end are cut off. For a row of blanks only, find_last_not_of gives npos, and npos +
// 1 wraps to 0, so the whole text is erased and the result is empty.
std::string row_text(int row) {
  std::string text;
  for (const pc::TextCell& cell : pc::text_page().cells[row]) text += char(cell.character);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A pixel that is not 0 counts as ink whatever its colour number, so this reads the shape of the
// text and not its colour.
std::vector<std::string> read_picture(const uint8_t* pixels) {
  return read_text_page([pixels](int x, int y) { return pixels[y * pc::screen_width + x] != 0; });
}

class TextScreen : public testing::Test {
 protected:
  // The page, the output sink and the graphics mode are shared by the whole process, so each test
  // starts from a reset console and TearDown leaves one behind.
  void SetUp() override {
    pc::reset_console();
    pc::set_console_sink([](std::string_view) {});
    // With a period of one microsecond, the refresh rate holds back no present once the clock has
    // moved.
    m.refresh_us = 1;
    m.keys_can_come = true;
  }
  void TearDown() override {
    pc::set_console_sink(nullptr);
    closegraph();
    pc::reset_console();
  }
  static void open_graphics() {
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
  }
  // A click with the left button `ms` milliseconds from now.
  void click_in(uint64_t ms) {
    m.down(0, 100, 100, ms);
    m.up(0, 100, 100, ms);
  }
  // Presents the current screen to the machine now.
  void present_now() {
    m.advance_ms(10);
    pc::pump();
  }
  testing_support::InstalledMachine installed;
  // A reference into the member above, which must therefore be declared first.
  testing_support::ScriptMachine& m = installed.m;
};

TEST_F(TextScreen, WritesLikeTheTeletype) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // rows 0.. as expected
    int cursor_row, cursor_column;
  };
  const std::string eighty(80, '8');
  // In the backspace case the cursor goes from 1 to 0 and stays there for the other two, so y
  // replaces x. The tab moves from column 1 to column 8, and b leaves the cursor at 9. Eighty
  // characters fill columns 0 to 79 without moving to the next row yet: the next character does
  // that, and a newline at that point uses up the same move, so z lands on row 1 and not on row 2.
  const Case cases[] = {
      {"newline", "ab\ncd", {"ab", "cd"}, 1, 2},
      {"carriage return", "abc\rX", {"Xbc"}, 0, 1},
      {"backspace stops at the margin", "x\b\b\by", {"y"}, 0, 1},
      {"tab to the next eighth column", "a\tb", {"a       b"}, 0, 9},
      {"a full row wraps at the next character", eighty + "9", {eighty, "9"}, 1, 1},
      {"a full row and a newline make one line", eighty + "\nz", {eighty, "z"}, 1, 1},
  };
  for (const Case& c : cases) {
    // Gives each case an empty page with the cursor at the top left, which the expected rows and
    // positions count from.
    pc::text_clear();
    pc::text_write(c.text);
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_text(int(r)), c.rows[r]) << c.name;
    EXPECT_EQ(pc::text_page().cursor_row, c.cursor_row) << c.name;
    EXPECT_EQ(pc::text_page().cursor_column, c.cursor_column) << c.name;
  }
}

TEST_F(TextScreen, ScrollsUpAtTheBottom) {
  for (int i = 0; i < 27; ++i) con_printf("line %d\n", i);
  EXPECT_EQ(row_text(0), "line 3");
  EXPECT_EQ(row_text(23), "line 26");
  EXPECT_EQ(row_text(24), "");
  EXPECT_EQ(pc::text_page().cursor_row, 24);
}

TEST_F(TextScreen, PrintingGoesToThePageAndToTheOutput) {
  std::string out;
  pc::set_console_sink([&](std::string_view text) { out += text; });
  con_printf("Error %s.\n", "here");
  EXPECT_EQ(out, "Error here.\n");
  EXPECT_EQ(row_text(0), "Error here.");
  // Printed text counts as unanswered until a key wait has been answered, and that decides whether
  // the page covers the graphics picture during a wait.
  EXPECT_TRUE(pc::console_text_unanswered());
}

TEST_F(TextScreen, DrawnPageReadsBackInItsCells) {
  con_printf("Hello, PC\n\n  {third row} ~!");
  // The buffer starts with no defined contents, so the checks below need render_text_page to write
  // the margin and the blank cells as well as the letters.
  uint8_t pixels[pc::screen_height][pc::screen_width];
  pc::render_text_page(pc::text_page(), pixels);
  std::vector<std::string> rows = read_picture(&pixels[0][0]);
  EXPECT_EQ(rows[0], "Hello, PC") << joined(rows);
  EXPECT_EQ(rows[2], "  {third row} ~!") << joined(rows);
  EXPECT_EQ(pixels[pc::text_top - 1][1], 0) << "the rows above the page stay black";
  // Six picture rows below the top of the page is font row 3 of the first cell, and column 1 lies
  // within the left stem of the H.
  EXPECT_EQ(pixels[pc::text_top + 3 * 2][1], 7) << "the H's stem in light grey, two rows per font row";
}

TEST_F(TextScreen, TextModeShowsThePageAndGraphicsModeThePicture) {
  con_printf("in text mode");
  EXPECT_EQ(read_picture(pc::current_view().pixels)[0], "in text mode");
  open_graphics();
  EXPECT_FALSE(pc::text_page_shown());
  // Compares addresses: in graphics mode the view points straight at the screen's pixels and not
  // at a copy.
  EXPECT_EQ(pc::current_view().pixels, &pc::screen().pixels[0][0]);
  closegraph();
  EXPECT_EQ(read_picture(pc::current_view().pixels)[0], "in text mode") << "the page survives graphics";
  const uint8_t grey = pc::standard_colour(7).r;
  EXPECT_EQ(pc::current_view().colours[7][0], grey);
}

TEST_F(TextScreen, AKeyWaitAfterPrintingShowsTheMessageAndAClickAnswersIt) {
  open_graphics();
  setrgbpalette(7, 0, 0, 0);  // the program's palette does not dim the text
  con_printf("Error opening output file: %s\n", "TORMELD.INI");
  click_in(50);
  // The click is handed to the program as 13, the code of the Enter key.
  EXPECT_EQ(getch(), 13);
  // The reader goes through a full picture by index, so a missing or short one must stop the test
  // here.
  ASSERT_EQ(m.last_picture.size(), std::size_t(pc::screen_width) * pc::screen_height);
  EXPECT_EQ(read_picture(m.last_picture.data())[0], "Error opening output file: TORMELD.INI");
  EXPECT_FALSE(pc::console_text_unanswered());
  EXPECT_FALSE(pc::text_page_shown()) << "answered, the graphics picture comes back";
}

TEST_F(TextScreen, ClicksDoNotAnswerKeyWaitsOverThePicture) {
  open_graphics();
  click_in(50);
  // This time is in microseconds on the machine's clock, while click_in counts milliseconds from
  // now. The click comes at 50 ms and the key at 100 ms.
  m.key_at('k', 100000);
  EXPECT_EQ(getch(), 'k');
  // The clock shows that the wait lasted until the key and was not ended by the click halfway.
  EXPECT_EQ(m.now_us(), 100000u);
}

TEST_F(TextScreen, AKeyAnswersTheMessageAndTheNextWaitShowsThePicture) {
  open_graphics();
  setfillstyle(SOLID_FILL, 3);
  // Filling the screen with colour 3 makes the top left pixel tell the two pictures apart: 3 in
  // the graphics picture, 0 in the black margin above the text page.
  bar(0, 0, pc::screen_width - 1, pc::screen_height - 1);
  con_printf("message\n");
  m.key_at('a', 50000);
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(m.last_picture[0], 0) << "the message was shown";
  // Nothing was printed since the first key, so this wait has no message to show.
  m.key_at('b', 100000);
  EXPECT_EQ(getch(), 'b');
  EXPECT_EQ(m.last_picture[0], 3) << "the second wait shows the picture";
}

// The text of the band under the page, read with the page's font.
std::string prompt_line(const std::vector<uint8_t>& picture) {
  // The reader looks for its first row at text_top. Adding the distance to the band makes that row
  // fall on the prompt, while later page rows run off the bottom of the picture and are read as
  // blank.
  const int shift = pc::text_prompt_top - pc::text_top;  // a page row read from the band
  return read_text_page([&](int x, int y) {
    const int at = y + shift;
    return at < pc::screen_height && picture[std::size_t(at) * pc::screen_width + x] != 0;
  })[0];
}

TEST_F(TextScreen, TheMachinesPromptShowsUnderThePageOnlyWhileAKeyIsAwaited) {
  struct Case {
    const char* name;
    bool graphics;
    std::string_view prompt;
  };
  for (Case c : {Case{"text mode", false, machine::key_wait_prompt},
                 Case{"over graphics", true, machine::key_wait_prompt}, Case{"no prompt", false, {}}}) {
    SCOPED_TRACE(c.name);
    pc::reset_console();
    m.prompt = c.prompt;
    if (c.graphics) open_graphics();
    std::string out;
    pc::set_console_sink([&](std::string_view text) { out += text; });
    con_printf("Error opening input file\n");
    present_now();
    EXPECT_EQ(prompt_line(m.last_picture), "") << "printed, not yet waiting";
    // Counted from the current time, because the machine's clock runs on from one case to the
    // next.
    m.key_at('x', m.now_us() + 50000);
    EXPECT_EQ(getch(), 'x');
    // The last picture was presented during the wait, since nothing has been presented after getch
    // returned. Without a prompt the band must be empty.
    EXPECT_EQ(prompt_line(m.last_picture), std::string(c.prompt)) << "shown while waiting";
    EXPECT_EQ(read_picture(m.last_picture.data())[0], "Error opening input file");
    EXPECT_EQ(out, "Error opening input file\n") << "the prompt is not printed";
    // The message ends in a newline, so row 1 is where a printed prompt would have appeared.
    EXPECT_EQ(row_text(1), "") << "nor on the page";
    closegraph();
    // A new present is needed, as the last picture still dates from the wait.
    present_now();
    EXPECT_EQ(prompt_line(m.last_picture), "") << "gone once answered";
  }
}

TEST_F(TextScreen, AClickThatAnswersAWaitNeverReachesTheMouseDriver) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "over graphics" : "text mode");
    pc::reset_console();
    // Clears the press and release counts, so that each round starts from zero.
    pc::mousedrv::reset();
    if (graphics) open_graphics();
    con_printf("message\n");
    m.down(0, 100, 100, 50);
    m.up(0, 100, 100, 80);  // released after the wait has ended
    EXPECT_EQ(getch(), 13);
    // Moves past the release at 80 ms, so it is waiting when the next getch looks for input. That
    // release belongs to a click already used up and must be dropped too.
    m.advance_ms(100);
    m.key('k');
    EXPECT_EQ(getch(), 'k');
    for (uint16_t function : {5, 6}) {  // presses, releases of the left button
      pc::MouseRegs regs;
      regs.ax = function;
      pc::int33(regs);
      // The driver returns the number of presses or releases in bx, so 0 means that it saw neither
      // half of the click.
      EXPECT_EQ(regs.bx, 0) << "function " << function;
    }
    closegraph();
  }
}

// Input that comes in while a wait is about to sleep is not slept over: here
// each look at the machine finds one new event, as when a pointer move and a
// click arrive a moment apart.
class TrickleMachine : public testing_support::ScriptMachine {
 public:
  bool poll_event(machine::Event& event) override {
    // After an event has been given, the next call says there is none without asking the queue,
    // and clears the flag. Three queued events are thus seen as yes, no, yes, no, yes, no.
    if (std::exchange(gave_, false)) return false;
    gave_ = ScriptMachine::poll_event(event);
    return gave_;
  }

 private:
  bool gave_ = false;
};

TEST_F(TextScreen, InputArrivingJustBeforeAWaitAnswersIt) {
  struct Case {
    const char* name;
    bool click;
    int answer;
  };
  for (Case c : {Case{"a click after a move", true, 13}, Case{"a key after a move", false, 'k'}}) {
    TrickleMachine trickle;
    trickle.keys_can_come = true;
    machine::install(&trickle);
    open_graphics();
    con_printf("message\n");
    // The move shares its time with the click or key but is queued first. The wait gets the move,
    // is then told that there is nothing more, and must look again before it sleeps to find the
    // answer.
    trickle.move(10, 10, 50);
    if (c.click) {
      trickle.down(0, 10, 10, 50);
      trickle.up(0, 10, 10, 50);
    } else {
      trickle.key_at('k', 50000);
    }
    EXPECT_EQ(getch(), c.answer) << c.name;
    EXPECT_FALSE(machine::quit_requested()) << c.name << ": the wait slept over the input";
    // The request is kept outside the machine, so one raised in the first case would carry over
    // into the second.
    machine::clear_quit_request();
    // The trickling machine ends with this round of the loop, so the fixture's machine takes its
    // place first.
    machine::install(&m);
  }
}

}  // namespace
