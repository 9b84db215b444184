// Script lines: times, actions, key names, and the errors of malformed lines.
#include "machines/sim/script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/sim_run.h"

namespace {

using sim::ScriptEvent;
using Kind = machine::Event::Kind;

// Checks the script parser from its smallest part upwards. key_code turns a key name into a
// number, parse_script_line turns one line into no, one or several events, and parse_script does
// so for a whole stream and puts the script's name and line number before an error. Events are
// appended to the caller's list, and a false result comes with a message in the error string.
// Tables of good and bad lines drive the middle part, and the last test goes through the simulator
// itself.
TEST(KeyNames, HaveTheirDosCodes) {
  const std::pair<const char*, int> table[] = {
      {"a", 'a'},       {"A", 'A'},     {"1", '1'},     {"#", '#'},        {"~", '~'},
      {"Esc", 27},      {"ESCAPE", 27}, {"Space", 32},  {"Enter", 13},     {"Tab", 9},
      {"Backspace", 8}, {"F1", 315},    {"f10", 324},   {"F5", 319},       {"Up", 328},
      {"Down", 336},    {"Left", 331},  {"Right", 333}, {"CtrlLeft", 371}, {"ctrlright", 372},
  };
  // Key names ignore case, but single characters keep theirs: "a" and "A" have different codes. F1
  // to F10 run on from 315, so F10 is 315 + 9 = 324.
  for (auto [name, code] : table) {
    auto got = sim::key_code(name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_EQ(*got, code) << name;
  }
  // F0 and F11 lie just outside the function keys. The escaped bytes are one character in UTF-8
  // but two bytes, so they do not count as a single-character key.
  for (const char* bad : {"", "F0", "F11", "ab", "Ctrl", "\xc3\xb8", "F01x"})
    EXPECT_FALSE(sim::key_code(bad).has_value()) << bad;
}

// One event a line should give. For shot and quit only the action is compared, and for a key only
// the kind and the code, so the other values in the table are fillers.
struct Expected {
  ScriptEvent::Action action;
  Kind kind;
  int key, x, y, button;
};

// The unit of "at" depends on "when": microseconds for a time, a plain count for a frame. "t1500"
// becomes 1'500'000 and "f12" stays 12.
struct GoodLine {
  const char* line;
  ScriptEvent::When when;
  uint64_t at;
  std::vector<Expected> events;
};

constexpr auto input = ScriptEvent::Action::input;
constexpr auto frame = ScriptEvent::When::frame;
constexpr auto time = ScriptEvent::When::time;

class GoodLines : public testing::TestWithParam<GoodLine> {};

TEST_P(GoodLines, BecomeTheirEvents) {
  const GoodLine& c = GetParam();
  std::vector<ScriptEvent> events;
  std::string error;
  // The line number 7 is handed in and must come back on every event, also when one line gives
  // several.
  ASSERT_TRUE(sim::parse_script_line(c.line, 7, events, error)) << c.line << ": " << error;
  // Stops the test on a mismatch, because the loop below indexes both lists with the same counter.
  ASSERT_EQ(events.size(), c.events.size()) << c.line;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ScriptEvent& e = events[i];
    const Expected& x = c.events[i];
    EXPECT_EQ(e.when, c.when) << c.line;
    EXPECT_EQ(e.at, c.at) << c.line;
    EXPECT_EQ(e.line, 7);
    EXPECT_EQ(e.action, x.action) << c.line;
    if (e.action != input) continue;
    EXPECT_EQ(e.input.kind, x.kind) << c.line << " #" << i;
    EXPECT_EQ(e.input.key, x.key) << c.line;
    if (x.kind != Kind::key) {
      EXPECT_EQ(e.input.x, x.x) << c.line;
      EXPECT_EQ(e.input.y, x.y) << c.line;
      EXPECT_EQ(e.input.button, x.button) << c.line;
    }
  }
}

// Left is button 0 and right is 1. A position puts a pointer move before the button event, so
// "click left 100 200" gives move, down and up, while "down left" gives the button alone. In "f3
// key #" the sign is a key, not the start of a comment.
INSTANTIATE_TEST_SUITE_P(
    Sim, GoodLines,
    testing::Values(
        GoodLine{"t0 key a", time, 0, {{input, Kind::key, 'a', 0, 0, 0}}},
        GoodLine{"  t1500   key   F1  ", time, 1'500'000, {{input, Kind::key, 315, 0, 0, 0}}},
        GoodLine{"f0 key Esc", frame, 0, {{input, Kind::key, 27, 0, 0, 0}}},
        GoodLine{"f12\tkey\tSpace", frame, 12, {{input, Kind::key, 32, 0, 0, 0}}},
        GoodLine{"f3 key #", frame, 3, {{input, Kind::key, '#', 0, 0, 0}}},
        GoodLine{"t10 move 639 479", time, 10'000, {{input, Kind::pointer_move, 0, 639, 479, 0}}},
        GoodLine{"t10 down left", time, 10'000, {{input, Kind::button_down, 0, 0, 0, 0}}},
        GoodLine{"t10 up right", time, 10'000, {{input, Kind::button_up, 0, 0, 0, 1}}},
        GoodLine{"t10 down right 5 6",
                 time,
                 10'000,
                 {{input, Kind::pointer_move, 0, 5, 6, 0}, {input, Kind::button_down, 0, 5, 6, 1}}},
        GoodLine{"f2 up left 7 8",
                 frame,
                 2,
                 {{input, Kind::pointer_move, 0, 7, 8, 0}, {input, Kind::button_up, 0, 7, 8, 0}}},
        GoodLine{"t20 click left 100 200",
                 time,
                 20'000,
                 {{input, Kind::pointer_move, 0, 100, 200, 0},
                  {input, Kind::button_down, 0, 100, 200, 0},
                  {input, Kind::button_up, 0, 100, 200, 0}}},
        GoodLine{"f5 shot out/a b.png", frame, 5, {{ScriptEvent::Action::shot, Kind::key, 0, 0, 0, 0}}},
        GoodLine{"t99 quit", time, 99'000, {{ScriptEvent::Action::quit, Kind::key, 0, 0, 0, 0}}},
        GoodLine{"t1 KEY x", time, 1'000, {{input, Kind::key, 'x', 0, 0, 0}}}));

// The lone "\r" is what a blank line with a Windows line end leaves behind once it is split at the
// newline.
TEST(ScriptLines, CommentsAndBlankLinesAddNothing) {
  for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(sim::parse_script_line(line, 1, events, error)) << line;
    EXPECT_TRUE(events.empty()) << line;
  }
}

// Spaces inside the name are kept; those before and after it are dropped.
TEST(ScriptLines, ShotKeepsItsWholeFileName) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(sim::parse_script_line("t5 shot  my shots/one.png  ", 1, events, error));
  EXPECT_EQ(events.at(0).file, "my shots/one.png");
}

struct BadLine {
  const char* line;
  const char* reason;  // part of the error
};

class BadLines : public testing::TestWithParam<BadLine> {};

TEST_P(BadLines, AreRefusedWithTheirReason) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(sim::parse_script_line(GetParam().line, 1, events, error)) << GetParam().line;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << GetParam().line << " -> " << error;
}

// Positions fail one past the last pixel: 640 across, 480 down. The frame number of eleven digits
// is well formed but too large. A click must have a position, whereas down and up may go without
// one but do not accept half of it.
INSTANTIATE_TEST_SUITE_P(
    Sim, BadLines,
    testing::Values(BadLine{"key a", "not a time"}, BadLine{"x5 key a", "not a time"},
                    BadLine{"t key a", "not a time"}, BadLine{"t-5 key a", "not a time"},
                    BadLine{"t1.5 key a", "not a time"}, BadLine{"f99999999999 key a", "not a time"},
                    BadLine{"t5", "missing action"}, BadLine{"t5 jump", "unknown action"},
                    BadLine{"t5 key", "one key name"}, BadLine{"t5 key a b", "one key name"},
                    BadLine{"t5 key F11", "unknown key"}, BadLine{"t5 key Escc", "unknown key"},
                    BadLine{"t5 move 1", "move takes X Y"}, BadLine{"t5 move 640 0", "position"},
                    BadLine{"t5 move 0 480", "position"}, BadLine{"t5 move -1 0", "position"},
                    BadLine{"t5 down middle", "button"}, BadLine{"t5 down left 5", "left|right [X Y]"},
                    BadLine{"t5 click left", "click takes"}, BadLine{"t5 click left 1 2 3", "click takes"},
                    BadLine{"t5 shot", "file name"}, BadLine{"t5 quit now", "no arguments"}));

TEST(Scripts, ErrorsNameTheFileAndLine) {
  std::istringstream in("# start\nt100 key a\n\nt200 fly away\n");
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(sim::parse_script(in, "my.script", events, error));
  // Comments and blank lines count too, so the bad line is number 4, not 2.
  EXPECT_EQ(error.rfind("my.script:4: ", 0), 0u) << error;
}

TEST(Scripts, KeepFileOrder) {
  std::istringstream in("t100 key b\nf3 key a\nt50 click left 1 2\n");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(sim::parse_script(in, "s", events, error)) << error;
  // One event from each key line and three from the click make five. The click keeps its place at
  // the end although its time, 50 ms, is the earliest; parsing does not sort.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].input.key, 'b');
  EXPECT_EQ(events[1].input.key, 'a');
  EXPECT_EQ(events[1].line, 2);
  EXPECT_EQ(events[4].input.kind, Kind::button_up);
  EXPECT_EQ(events[4].line, 3);
}

// What a message quotes from a script is escaped and shortened, whatever bytes it holds.
TEST(Scripts, MessagesQuoteOffendingTextEscapedAndShort) {
  struct Case {
    std::string script;
    std::string expected;  // the whole message
  };
  // The first script gives its length, 10, because a plain literal would end at the zero byte
  // inside it. Quoted text is cut after 40 characters and marked with "...". An empty expected
  // message means that only the length and the bytes of the error are checked.
  const Case cases[] = {
      {std::string("t5 ke\0y a\n", 10), "s:1: unknown action 'ke\\x00y'"},
      {"t5 key \x1b[2J\x07\xff\n", "s:1: unknown key '\\x1b[2J\\x07\\xff'"},
      {"t5 key " + std::string(10'000, 'A') + "\n", ""},
      {"t5 key " + std::string(100, 'B') + "\n", "s:1: unknown key '" + std::string(40, 'B') + "...'"},
      {"t5 down mid'dle\\\n", "s:1: button 'mid\\'dle\\\\' must be left or right"},
      {"t5 key a\n" + std::string(5000, 'x') + "\n", "s:2: line longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.script);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(sim::parse_script(in, "s", events, error));
    if (!c.expected.empty()) {
      EXPECT_EQ(error, c.expected);
    }
    EXPECT_LE(error.size(), 100u) << error.substr(0, 100);
    // Bytes from 0x80 up fail whether char is signed or not: they are negative in one case and
    // above 126 in the other.
    for (char ch : error)
      EXPECT_TRUE(ch >= ' ' && ch < 127) << "raw byte " << int(ch) << " in " << error.substr(0, 80);
  }
}

TEST(Scripts, ALeadingByteOrderMarkIsSkipped) {
  std::istringstream in("\xef\xbb\xbft100 key a\n\xef\xbb\xbft200 key b\n");
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(sim::parse_script(in, "s", events, error)) << "only at the very start";
  EXPECT_EQ(error.rfind("s:2: ", 0), 0u) << error;
  // The event from the first line stays in the list although the parse failed on the second, so a
  // caller has to look at the result and not at the list.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].input.key, 'a');
}

// Endless input without a line end fails at once instead of filling memory.
TEST(Scripts, EndlessInputWithoutLineEndsFailsAtOnce) {
  testing_support::ScratchDir dir;
  // The device gives zero bytes and never ends, so only the limit on the length of a line can stop
  // the reading.
  auto r = testing_support::run_sim({"--script", "/dev/zero", "--dir", dir.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tormeld-sim: /dev/zero:1: line longer than 4096 bytes\n");
}

}  // namespace
