/*
 * Turns the bytes a terminal sends into DOS key codes, and switches the terminal into and out of
 * the mode where keys arrive one by one. start saves the settings and read_keys then feeds what it
 * reads through decode_terminal_bytes; restore, also run by the destructor, puts the settings
 * back. A second copy of the settings, outside the class, serves the emergency exit hook, which
 * has no object to work with.
 */
#include "machines/desktop/terminal_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "machine/machine.h"

namespace desktop {

namespace {

// Extended keys are kept apart from characters by adding 256 to the scan code: Up, scan 72,
// becomes 328.
constexpr int ext(int scan) { return 256 + scan; }

// The final byte of an ESC [ sequence with an optional ";5" (Ctrl) parameter.
int csi_letter(char letter, bool ctrl) {
  switch (letter) {
    case 'A':
      return ext(72);
    case 'B':
      return ext(80);
    case 'C':
      return ctrl ? ext(116) : ext(77);
    case 'D':
      return ctrl ? ext(115) : ext(75);
    case 'H':
      return ext(71);
    case 'F':
      return ext(79);
    case 'P':
      return ext(59);
    case 'Q':
      return ext(60);
    case 'R':
      return ext(61);
    case 'S':
      return ext(62);
    default:
      return 0;
  }
}

// ESC [ n ~ keys.
int csi_number(int n) {
  switch (n) {
    case 1:
    case 7:
      return ext(71);
    case 2:
      return ext(82);
    case 3:
      return ext(83);
    case 4:
    case 8:
      return ext(79);
    case 5:
      return ext(73);
    case 6:
      return ext(81);
    case 11:
      return ext(59);
    case 12:
      return ext(60);
    case 13:
      return ext(61);
    case 14:
      return ext(62);
    case 15:
      return ext(63);
    case 17:
      return ext(64);
    case 18:
      return ext(65);
    case 19:
      return ext(66);
    case 20:
      return ext(67);
    case 21:
      return ext(68);
    default:
      return 0;
  }
}

// Decodes the sequence after ESC at bytes[i]; returns the bytes used (0 = not a sequence).
std::size_t decode_escape(std::string_view bytes, std::size_t i, int& code) {
  if (i >= bytes.size()) return 0;
  char intro = bytes[i];
  if (intro == 'O' && i + 1 < bytes.size()) {
    code = csi_letter(bytes[i + 1], false);
    return 2;
  }
  if (intro != '[') return 0;
  std::size_t j = i + 1;
  int params[2] = {0, 0};
  int count = 0;
  while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
    if (bytes[j] == ';') {
      // The index stops at 1, so further parameters cannot run past the two-element array.
      count = count < 1 ? count + 1 : count;
    } else {
      params[count] = params[count] * 10 + (bytes[j] - '0');
    }
    ++j;
  }
  if (j >= bytes.size()) return j - i;  // cut short: swallow it
  char final_byte = bytes[j];
  // Parameter 5 is Ctrl and 6 is Ctrl with Shift, which is treated alike.
  bool ctrl = count == 1 && (params[1] == 5 || params[1] == 6);
  code = final_byte == '~' ? csi_number(params[0]) : csi_letter(final_byte, ctrl);
  // For "[1;5D" this gives 5, and the caller adds 1 for the ESC itself; the code is ext(115),
  // Ctrl+Left.
  return j + 1 - i;
}

}  // namespace

std::vector<int> decode_terminal_bytes(std::string_view bytes) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 27) {
      int code = 0;
      std::size_t used = decode_escape(bytes, i + 1, code);
      // An ESC that starts no sequence is the Escape key, and the byte after it is decoded on its
      // own.
      if (used == 0) {
        codes.push_back(27);
        ++i;
      } else {
        // An unknown sequence is skipped whole, so its letters do not appear as typed keys.
        if (code != 0) codes.push_back(code);
        i += 1 + used;
      }
      continue;
    }
    ++i;
    // Terminals send either 127 or 8 for Backspace.
    if (byte == 127 || byte == 8) {
      codes.push_back(8);
    } else if (byte == '\n' || byte == '\r') {
      codes.push_back(13);
    } else if (byte >= 1 && byte < 128) {
      // Control characters such as Ctrl+A (1) pass through unchanged; NUL and bytes from 128 up
      // are dropped.
      codes.push_back(byte);
    }
  }
  return codes;
}

namespace {
// The settings to give back if the process ends at once (a second quit request).
int emergency_fd = -1;
termios emergency_settings{};
void restore_at_emergency_exit() {
  if (emergency_fd >= 0) tcsetattr(emergency_fd, TCSANOW, &emergency_settings);
}
}  // namespace

TerminalKeys::~TerminalKeys() { restore(); }

bool TerminalKeys::start(int fd) {
  // A background job must not touch the terminal (it would be stopped).
  if (active_ || !isatty(fd)) return false;
  pid_t foreground = tcgetpgrp(fd);  // -1: not our controlling terminal
  if ((foreground != -1 && foreground != getpgrp()) || tcgetattr(fd, &saved_) != 0) return false;
  termios raw = saved_;
  // Without ICANON keys arrive before Enter is pressed, and without ECHO they are not printed.
  // ISIG is left alone, so Ctrl+C still raises its signal if it did before.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Without IXON, Ctrl+S and Ctrl+Q arrive as keys instead of pausing output.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The copy and the hook are in place before the terminal changes, so an exit at any point after
  // that can undo it.
  emergency_settings = saved_;
  emergency_fd = fd;
  machine::set_emergency_exit_hook(restore_at_emergency_exit);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    machine::set_emergency_exit_hook(nullptr);
    return false;
  }
  fd_ = fd;
  active_ = true;
  return true;
}

// Does nothing unless start succeeded, so it can be called repeatedly.
void TerminalKeys::restore() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  machine::set_emergency_exit_hook(nullptr);
  active_ = false;
}

// Appends to codes. False means end of input or a real error; an interrupted read or one with
// nothing waiting is true with no keys added.
bool TerminalKeys::read_keys(std::vector<int>& codes) {
  char bytes[64];
  ssize_t got = read(fd_, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  std::vector<int> keys = decode_terminal_bytes(std::string_view(bytes, static_cast<std::size_t>(got)));
  codes.insert(codes.end(), keys.begin(), keys.end());
  return true;
}

}  // namespace desktop
