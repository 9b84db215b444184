// What is typed on a terminal: its bytes decoded into DOS key codes and SGR
// (1006) mouse reports, and raw mode while a machine reads them (no echo, no
// line editing; Ctrl+C still interrupts), restored when it ends, also by the
// emergency exit.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

namespace common {

// One thing typed: a key, or the mouse at a character cell (1-based, as the
// terminal counts).
struct TerminalInput {
  enum class Kind { key, mouse_press, mouse_release, mouse_move };
  Kind kind = Kind::key;
  int key = 0;     // DOS code of a key
  int column = 0;  // the mouse's cell
  int row = 0;
  int button = 0;  // 0 left, 1 right, 2 middle (a move: the button held, or -1)
  bool operator==(const TerminalInput&) const = default;
};

// Characters as typed, Enter 13, Backspace 8, a lone Escape 27, the usual
// escape sequences of the arrows, Ctrl+arrows, F1..F10 and the editing keys
// as 256 + scan code, and SGR mouse reports (ESC [ < b ; x ; y M or m; wheel
// reports are dropped). An escape sequence cut short at the end of one feed
// is finished by the next; a feed that ends in a lone ESC is the Escape key,
// so that the key needs no timeout.
class TerminalDecoder {
 public:
  void feed(std::string_view bytes, std::vector<TerminalInput>& out);
  // A sequence is waiting for its end.
  bool pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

// The key codes of one read's bytes on their own (a sequence cut short is dropped).
std::vector<int> decode_terminal_bytes(std::string_view bytes);

class TerminalKeys {
 public:
  TerminalKeys() = default;
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Raw mode on fd when it is a terminal and this process is in its foreground;
  // false (and nothing changed) otherwise. Without suspend, Ctrl+Z is an
  // ordinary key instead of stopping the process (for a full-screen program
  // that must not leave the terminal in its state).
  bool start(int fd, bool suspend = true);
  void restore();
  bool active() const { return active_; }
  int fd() const { return fd_; }

  // Reads what is waiting and appends what was typed; false at end of input.
  bool read_input(std::vector<TerminalInput>& input);
  // The same, keys only.
  bool read_keys(std::vector<int>& codes);

 private:
  int fd_ = -1;
  bool active_ = false;
  termios saved_{};
  TerminalDecoder decoder_;
};

}  // namespace common
