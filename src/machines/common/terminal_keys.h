// Keys typed on the terminal when standard input is one: raw mode while the
// machine runs (no echo, no line editing; Ctrl+C still interrupts), restored
// when it ends.
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace desktop {

// DOS key codes of the bytes one read returned: characters as typed, Enter 13,
// Backspace 8, a lone Escape 27, and the usual escape sequences of the arrows,
// Ctrl+arrows, F1..F10 and the editing keys as 256 + scan code.
std::vector<int> decode_terminal_bytes(std::string_view bytes);

class TerminalKeys {
 public:
  TerminalKeys() = default;
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Raw mode on fd when it is a terminal and this process is in its foreground;
  // false (and nothing changed) otherwise.
  bool start(int fd);
  void restore();
  bool active() const { return active_; }
  int fd() const { return fd_; }

  // Reads what is waiting and appends its keys; false at end of input.
  bool read_keys(std::vector<int>& codes);

 private:
  int fd_ = -1;
  bool active_ = false;
  termios saved_{};
};

}  // namespace desktop
