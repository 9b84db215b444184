// DOS key codes from the window's key symbols and text, and from the terminal's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machines/common/dos_keys.h"
#include "machines/common/terminal_keys.h"
#include "machines/desktop/window.h"

namespace {

// Code 0 means that the key press yields nothing here. Extended keys are 256 plus the PC scan
// code, so F1 with scan code 59 gives 315. Ctrl changes Left and Right to 371 and 372 but leaves
// Up at 328.
TEST(DosCodeOfKey, ExtendedAndControlKeys) {
  struct {
    SDL_Keycode key;
    uint16_t mod;
    int code;
  } cases[] = {
      {SDLK_RETURN, 0, 13},
      {SDLK_KP_ENTER, 0, 13},
      {SDLK_ESCAPE, 0, 27},
      {SDLK_BACKSPACE, 0, 8},
      {SDLK_TAB, 0, 9},
      {SDLK_F1, 0, 315},
      {SDLK_F2, 0, 316},
      {SDLK_F10, 0, 324},
      {SDLK_UP, 0, 328},
      {SDLK_DOWN, 0, 336},
      {SDLK_LEFT, 0, 331},
      {SDLK_RIGHT, 0, 333},
      {SDLK_LEFT, KMOD_LCTRL, 371},
      {SDLK_RIGHT, KMOD_RCTRL, 372},
      {SDLK_UP, KMOD_LCTRL, 328},
      {SDLK_LEFT, KMOD_LSHIFT, 331},
      {SDLK_HOME, 0, 327},
      {SDLK_END, 0, 335},
      {SDLK_PAGEUP, 0, 329},
      {SDLK_PAGEDOWN, 0, 337},
      {SDLK_DELETE, 0, 339},
      // Characters come as text, and F11 belongs to the window.
      {SDLK_a, 0, 0},
      {SDLK_SPACE, 0, 0},
      {SDLK_1, 0, 0},
      {SDLK_F11, 0, 0},
      {SDLK_LSHIFT, KMOD_LSHIFT, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktop::dos_code_of_key(c.key, c.mod), c.code) << SDL_GetKeyName(c.key) << " mod " << c.mod;
}

// Text is UTF-8: both bytes of a letter beyond ASCII are dropped, so the last case keeps only x
// and y, 120 and 121.
TEST(DosCodesOfText, AsciiAsTypedOthersDropped) {
  struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"a", {97}},           {"Q", {81}},      {" ", {32}},
      {"+-/", {43, 45, 47}}, {"\xC3\xA9", {}}, {"x\xC3\xB8y", {120, 121}},
  };
  for (const auto& c : cases) EXPECT_EQ(common::dos_codes_of_text(c.text), c.codes) << c.text;
}

// An escape byte is a key by itself unless a sequence follows: ESC q gives 27 and 113, while ESC [
// A gives 328 alone. Return and newline both become 13, and 0x7f becomes 8, as Backspace does in
// the window. Sequences that are unknown or cut short give no codes.
TEST(DecodeTerminalBytes, CharactersControlsAndEscapeSequences) {
  struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"a", {97}},
      {"hI 1", {104, 73, 32, 49}},
      {"\r", {13}},
      {"\n", {13}},
      {"\x7f", {8}},
      {"\t", {9}},
      {"\x1b", {27}},
      {"\x1b\x1b", {27, 27}},
      {"\x1bq", {27, 113}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {328, 336, 333, 331}},
      {"\x1bOA", {328}},
      {"\x1b[1;5C\x1b[1;5D", {372, 371}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {315, 316, 317, 318}},
      {"\x1b[15~\x1b[17~\x1b[21~", {319, 320, 324}},
      {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[3~", {327, 335, 329, 337, 339}},
      {"\x1b[99~x", {120}},  // unknown sequence swallowed
      {"\x1b[1;5", {}},      // cut short
      {"a\x1b[Ab", {97, 328, 98}},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Raw escape bytes in a failure message would act on the terminal, so they are spelled out.
    for (char ch : c.bytes) shown += ch == 27 ? std::string("ESC") : std::string(1, ch);
    EXPECT_EQ(common::decode_terminal_bytes(c.bytes), c.codes) << shown;
  }
}

}  // namespace

namespace {

// A pseudo-terminal stands in for the user's terminal.
class Pty : public testing::Test {
 protected:
  // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the pair from becoming
  // the test process's controlling terminal.
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
  }
  // GoogleTest calls this even when SetUp failed, so a descriptor still at -1 is skipped.
  void TearDown() override {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  termios mode() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
};

TEST_F(Pty, RawWhileActiveRestoredAfter) {
  termios before = mode();
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    // The end of this scope destroys keys, which must put the terminal mode back before it is read
    // again below.
    common::TerminalKeys keys;
    ASSERT_TRUE(keys.start(slave));
    termios raw = mode();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl+C still interrupts";
    EXPECT_FALSE(raw.c_iflag & ICRNL) << "Enter arrives as 13";

    const char typed[] = "p\x1b[A\r";
    ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    std::vector<int> codes;
    // The bytes may arrive in several reads, so reading goes on until three codes are in or
    // read_keys returns false.
    while (codes.size() < 3 && keys.read_keys(codes)) {
    }
    EXPECT_EQ(codes, (std::vector<int>{'p', 328, 13}));
  }
  termios after = mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(TerminalKeys, NotATerminalIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  common::TerminalKeys keys;
  // A pipe has no terminal mode to change, so start must refuse it and leave keys inactive.
  EXPECT_FALSE(keys.start(fds[0]));
  EXPECT_FALSE(keys.active());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
