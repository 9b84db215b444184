#include "machines/desktop/terminal_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "machine/machine.h"
#include "machines/common/dos_keys.h"

namespace desktop {

namespace {

using common::HostKey;

// The final byte of an ESC [ (or ESC O) sequence.
constexpr struct {
  char letter;
  HostKey key;
} csi_letters[] = {
    {'A', HostKey::up},   {'B', HostKey::down}, {'C', HostKey::right}, {'D', HostKey::left},
    {'H', HostKey::home}, {'F', HostKey::end},  {'P', HostKey::f1},    {'Q', HostKey::f2},
    {'R', HostKey::f3},   {'S', HostKey::f4},
};

// ESC [ n ~ keys.
constexpr struct {
  int number;
  HostKey key;
} csi_numbers[] = {
    {1, HostKey::home}, {7, HostKey::home}, {2, HostKey::insert},  {3, HostKey::delete_key},
    {4, HostKey::end},  {8, HostKey::end},  {5, HostKey::page_up}, {6, HostKey::page_down},
    {11, HostKey::f1},  {12, HostKey::f2},  {13, HostKey::f3},     {14, HostKey::f4},
    {15, HostKey::f5},  {17, HostKey::f6},  {18, HostKey::f7},     {19, HostKey::f8},
    {20, HostKey::f9},  {21, HostKey::f10},
};

// With an optional ";5" (Ctrl) parameter.
int csi_letter(char letter, bool ctrl) {
  for (const auto& row : csi_letters)
    if (row.letter == letter) return common::dos_code(row.key, ctrl);
  return 0;
}

int csi_number(int n) {
  for (const auto& row : csi_numbers)
    if (row.number == n) return common::dos_code(row.key, false);
  return 0;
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
      count = count < 1 ? count + 1 : count;
    } else {
      params[count] = params[count] * 10 + (bytes[j] - '0');
    }
    ++j;
  }
  if (j >= bytes.size()) return j - i;  // cut short: swallow it
  char final_byte = bytes[j];
  bool ctrl = count == 1 && (params[1] == 5 || params[1] == 6);
  code = final_byte == '~' ? csi_number(params[0]) : csi_letter(final_byte, ctrl);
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
      if (used == 0) {
        codes.push_back(27);
        ++i;
      } else {
        if (code != 0) codes.push_back(code);
        i += 1 + used;
      }
      continue;
    }
    ++i;
    if (byte == 127 || byte == 8) {
      codes.push_back(8);
    } else if (byte == '\n' || byte == '\r') {
      codes.push_back(13);
    } else if (byte >= 1 && byte < 128) {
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
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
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

void TerminalKeys::restore() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  machine::set_emergency_exit_hook(nullptr);
  active_ = false;
}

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
