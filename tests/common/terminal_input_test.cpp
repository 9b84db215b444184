// The terminal decoder: SGR mouse reports, and sequences cut between reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/common/terminal_keys.h"

namespace {

using common::TerminalInput;
using Kind = TerminalInput::Kind;

// Sets only the code and leaves the kind at its default, whereas mouse() names its kind.
TerminalInput key(int code) {
  TerminalInput in;
  in.key = code;
  return in;
}

// Column and row are as the report sends them, with no shift to zero. Buttons are renumbered: 0
// left, 1 right, 2 middle, -1 none, while the report itself has 1 for middle and 2 for right.
TerminalInput mouse(Kind kind, int column, int row, int button) {
  TerminalInput in;
  in.kind = kind;
  in.column = column;
  in.row = row;
  in.button = button;
  return in;
}

// In an SGR report a final M is a press and m a release. Adding 32 to the button code marks
// motion, so 35 is a move with code 3, no button, and 32 a drag with the left one. Codes from 64
// are the wheel.
TEST(TerminalDecoder, MouseReportsAndKeysInOrder) {
  struct {
    std::string bytes;
    std::vector<TerminalInput> input;
  } cases[] = {
      {"\x1b[<0;12;3M\x1b[<0;12;3m",
       {mouse(Kind::mouse_press, 12, 3, 0), mouse(Kind::mouse_release, 12, 3, 0)}},
      {"\x1b[<2;1;1M", {mouse(Kind::mouse_press, 1, 1, 1)}},        // right
      {"\x1b[<1;200;60M", {mouse(Kind::mouse_press, 200, 60, 2)}},  // middle
      {"\x1b[<35;7;8M", {mouse(Kind::mouse_move, 7, 8, -1)}},       // a move, no button
      {"\x1b[<32;7;8M", {mouse(Kind::mouse_move, 7, 8, 0)}},        // a drag
      {"\x1b[<64;7;8M\x1b[<65;7;8Mq", {key('q')}},                  // the wheel is dropped
      {"\x1b[<0;5Mz", {key('z')}},                                  // malformed: swallowed
      {"a\x1b[<0;3;4Mb", {key('a'), mouse(Kind::mouse_press, 3, 4, 0), key('b')}},
  };
  for (const auto& c : cases) {
    // A new decoder for each case, so bytes held back by one cannot leak into the next.
    common::TerminalDecoder decoder;
    std::vector<TerminalInput> got;
    decoder.feed(c.bytes, got);
    EXPECT_EQ(got, c.input) << c.bytes.substr(1);
    EXPECT_FALSE(decoder.pending());
  }
}

TEST(TerminalDecoder, ASequenceCutBetweenReadsIsFinishedByTheNext) {
  // Holds a mouse report, a Ctrl+Right sequence expected as 372 and an F1 sequence expected as
  // 315, between plain keys that show whether decoding falls back into step after each.
  const std::string whole = "x\x1b[<0;120;45M\x1b[1;5C\x1bOPy";
  const std::vector<TerminalInput> want = {key('x'), mouse(Kind::mouse_press, 120, 45, 0), key(372), key(315),
                                           key('y')};
  // Both parts are non-empty at each cut. When the cut falls inside a sequence, the first feed
  // must hold the unfinished bytes and the second must complete them without losing or repeating
  // an input.
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    // A read that ends in a lone Escape is the Escape key (see below).
    if (whole[cut - 1] == '\x1b') continue;
    common::TerminalDecoder decoder;
    std::vector<TerminalInput> got;
    decoder.feed(whole.substr(0, cut), got);
    decoder.feed(whole.substr(cut), got);
    EXPECT_EQ(got, want) << "cut at " << cut;
  }
}

TEST(TerminalDecoder, ALoneEscapeAtTheEndIsTheKey) {
  common::TerminalDecoder decoder;
  std::vector<TerminalInput> got;
  decoder.feed("\x1b", got);
  EXPECT_EQ(got, std::vector<TerminalInput>{key(27)});
  // Nothing is held back, so the next read starts afresh instead of being joined to this Escape.
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
