/*
 * Checks the DOS-style console calls against a scripted machine whose clock is virtual. Keys
 * scheduled on the machine come back through kbhit and getch, delay and the tick counter follow
 * the machine's time, and formatted output goes to a replaceable sink. The keyboard state is
 * shared by the whole program, so the fixture resets it before and after a test. When a quit is
 * requested or no key can come, getch answers Escape instead of waiting for ever.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/devices.h"
#include "support/script_machine.h"

namespace {

class Console : public testing::Test {
 protected:
  void SetUp() override { pc::reset_keyboard(); }
  void TearDown() override { pc::reset_keyboard(); }
  testing_support::InstalledMachine installed;
  testing_support::ScriptMachine& m = installed.m;
};

struct KeyCase {
  const char* name;
  int code;
  std::vector<int> reads;
};

class ConsoleKeyCodes : public Console, public testing::WithParamInterface<KeyCase> {};

// Codes from 256 up are extended keys and take two reads, a 0 and then the code less 256: 315
// gives 0 and 59. kbhit must still report a key between the two halves.
TEST_P(ConsoleKeyCodes, ReadAsDosCodes) {
  m.key(GetParam().code);
  for (int expected : GetParam().reads) {
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), expected);
  }
  EXPECT_EQ(kbhit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleKeyCodes,
                         testing::Values(KeyCase{"Letter", 'a', {'a'}}, KeyCase{"Escape", 27, {27}},
                                         KeyCase{"Space", 32, {32}}, KeyCase{"F1", 315, {0, 59}},
                                         KeyCase{"Up", 328, {0, 72}}, KeyCase{"Left", 331, {0, 75}},
                                         KeyCase{"Right", 333, {0, 77}}, KeyCase{"Down", 336, {0, 80}},
                                         KeyCase{"CtrlLeft", 371, {0, 115}},
                                         KeyCase{"CtrlRight", 372, {0, 116}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Console, KeysComeOutInTheOrderTyped) {
  for (int code : {int{'1'}, 328, int{'2'}}) m.key(code);
  std::vector<int> read;
  while (kbhit()) read.push_back(getch());
  EXPECT_EQ(read, (std::vector<int>{'1', 0, 72, '2'}));
}

// The keys that come too late are lost, not the oldest ones, so the last one read is the
// fifteenth, 'A' + 14.
TEST_F(Console, BufferHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 20; ++i) m.key('A' + i);
  std::vector<int> read;
  while (kbhit()) read.push_back(getch());
  ASSERT_EQ(read.size(), 15u);
  EXPECT_EQ(read.front(), 'A');
  EXPECT_EQ(read.back(), 'A' + 14);
}

TEST_F(Console, GetchWaitsForAKeyStillToCome) {
  // kbhit only looks and does not wait, so the key is still in the future for it; getch lets the
  // clock run to 500000.
  m.key_at('x', 500000);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(getch(), 'x');
  EXPECT_GE(m.now_us(), 500000u);
}

TEST_F(Console, GetchAnswersEscapeWhenNoKeyCanCome) {
  m.keys_can_come = false;
  EXPECT_EQ(getch(), 27);
  EXPECT_EQ(getch(), 27);
}

TEST_F(Console, GetchAnswersEscapeWithoutAMachine) {
  machine::install(nullptr);
  EXPECT_EQ(getch(), 27);
  EXPECT_EQ(kbhit(), 0);
}

// The quit overrides keys already typed, and kbhit keeps answering 1 so that a polling loop goes
// on to read the Escape.
TEST_F(Console, AfterAQuitRequestEveryReadIsEscape) {
  m.key('A');
  m.key(315);
  m.keys_can_come = true;
  machine::request_quit();
  EXPECT_EQ(kbhit(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(getch(), 27);
  EXPECT_EQ(kbhit(), 1);
}

TEST_F(Console, DelayWaitsMachineTimeAndKeepsKeys) {
  m.advance_ms(100);
  // The key falls due 50 ms into the delay, which must still run its full length: 100 + 250 = 350
  // ms.
  m.key_at('k', 150000);
  delay(250);
  EXPECT_EQ(m.now_us(), 350000u);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 'k');
}

// A loop that delays moves time even after a quit request, so that no loop
// spins without an end in sight of the machine's clock.
TEST_F(Console, DelayStillLetsTimeMoveAfterQuit) {
  machine::request_quit();
  delay(10000);
  EXPECT_EQ(m.now_us(), 10'000'000u);
}

TEST_F(Console, BiosTicksCountAtEighteenPointTwoHertz) {
  struct Case {
    uint64_t ms;
    uint32_t ticks;
  };
  uint64_t at = 0;
  // One tick lasts about 54.9 ms, so 54 ms gives none and 55 gives one. An hour is 3600 * 18.2 =
  // 65520 ticks.
  for (Case c :
       {Case{0, 0}, Case{54, 0}, Case{55, 1}, Case{1000, 18}, Case{10000, 182}, Case{3600000, 65520}}) {
    m.advance_ms(c.ms - at);
    at = c.ms;
    EXPECT_EQ(pc::bios_tick_count(), c.ticks) << c.ms << " ms";
  }
}

TEST_F(Console, PrintfFormatsToTheConsoleSink) {
  std::string out;
  pc::set_console_sink([&](std::string_view text) { out += text; });
  EXPECT_EQ(con_printf("%s %d\n", "block", 1024), 11);
  // Long enough to show that output is not cut to a small fixed buffer.
  std::string long_line(2000, 'x');
  con_printf("%s", long_line.c_str());
  // The sink refers to the local string, so it must be removed before that string goes away.
  pc::set_console_sink(nullptr);
  EXPECT_EQ(out, "block 1024\n" + long_line);
}

}  // namespace
