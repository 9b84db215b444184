/*
 * Turns terminal bytes into keys and mouse events, and switches the terminal to raw mode and back.
 * read_input() passes each read to the decoder, which puts an unfinished sequence from the last
 * feed in front and runs decode(); that handles plain bytes itself and leaves what follows an ESC
 * to decode_escape(). start() has to succeed before anything is read, as it sets the descriptor,
 * and restore() puts the saved settings back, also from the destructor. The emergency hook works
 * on file-wide copies, since it has no object to ask.
 */
#include "machines/common/terminal_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "machine/machine.h"
#include "machines/common/dos_keys.h"

namespace common {

namespace {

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
    if (row.letter == letter) return dos_code(row.key, ctrl);
  return 0;
}

// Modifiers are not passed on here: ESC [ 5 ; 5 ~ gives the plain Page Up code.
int csi_number(int n) {
  for (const auto& row : csi_numbers)
    if (row.number == n) return dos_code(row.key, false);
  return 0;
}

constexpr int max_params = 3;
// Cannot be a real byte count, and differs from 0, which tells decode() that the ESC stands alone.
constexpr std::size_t incomplete = static_cast<std::size_t>(-1);

// An SGR mouse report's button byte: low bits the button (3: none), 32 a
// move, 64 the wheel.
bool mouse_input(int b, int x, int y, char final_byte, TerminalInput& in) {
  // Wheel reports use the low bits too, so they have to leave before the lookup or they would pass
  // for buttons.
  if (b & 64) return false;
  static constexpr int buttons[4] = {0, 2, 1, -1};  // left, middle, right, none
  // For example 34 is 32 + 2, a move with the right button held (1 here), and 35 is a move with
  // none (-1).
  in.button = buttons[b & 3];
  in.column = x;
  in.row = y;
  if (b & 32)
    in.kind = TerminalInput::Kind::mouse_move;
  else if (final_byte == 'M')
    in.kind = TerminalInput::Kind::mouse_press;
  else
    in.kind = TerminalInput::Kind::mouse_release;
  return in.button >= 0 || in.kind == TerminalInput::Kind::mouse_move;
}

// Decodes the sequence after ESC at bytes[i]; returns the bytes used (0 = not
// a sequence, incomplete = cut short). `has` tells whether `in` was filled.
std::size_t decode_escape(std::string_view bytes, std::size_t i, TerminalInput& in, bool& has) {
  has = false;
  if (i >= bytes.size()) return 0;
  char intro = bytes[i];
  if (intro == 'O') {
    if (i + 1 >= bytes.size()) return incomplete;
    // Both bytes count as used even for an unknown letter, so it does not turn up as typed text.
    in.key = csi_letter(bytes[i + 1], false);
    has = in.key != 0;
    return 2;
  }
  if (intro != '[') return 0;
  std::size_t j = i + 1;
  bool sgr_mouse = j < bytes.size() && bytes[j] == '<';
  if (sgr_mouse) ++j;
  int params[max_params] = {0, 0, 0};
  int count = 0;
  while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
    if (bytes[j] == ';') {
      count = count < max_params - 1 ? count + 1 : count;
    } else if (params[count] < 100000) {
      params[count] = params[count] * 10 + (bytes[j] - '0');
    }
    ++j;
  }
  // No final byte yet; decode() keeps everything from the ESC on.
  if (j >= bytes.size()) return incomplete;
  char final_byte = bytes[j];
  if (sgr_mouse) {
    if ((final_byte == 'M' || final_byte == 'm') && count == 2)
      has = mouse_input(params[0], params[1], params[2], final_byte, in);
    return j + 1 - i;
  }
  // ESC [ 1 ; 5 C leaves 1 and 5 and is Ctrl+Right; 6 is Ctrl with Shift and counts as Ctrl.
  bool ctrl = count == 1 && (params[1] == 5 || params[1] == 6);
  in.key = final_byte == '~' ? csi_number(params[0]) : csi_letter(final_byte, ctrl);
  has = in.key != 0;
  return j + 1 - i;
}

void decode(std::string_view bytes, std::vector<TerminalInput>& out, std::string* rest) {
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 27) {
      TerminalInput in;
      bool has = false;
      std::size_t used = decode_escape(bytes, i + 1, in, has);
      if (used == incomplete) {
        if (rest != nullptr) rest->assign(bytes.substr(i));
        return;
      }
      if (used == 0) {
        // Only the ESC is used up, and the byte after it is decoded by itself: ESC x gives Escape,
        // then x.
        out.push_back(TerminalInput{});
        out.back().key = 27;
        ++i;
      } else {
        if (has) out.push_back(in);
        i += 1 + used;
      }
      continue;
    }
    ++i;
    int code = 0;
    // Terminals differ in which of the two Backspace sends.
    if (byte == 127 || byte == 8) {
      code = 8;
    } else if (byte == '\n' || byte == '\r') {
      code = 13;
    } else if (byte >= 1 && byte < 128) {
      code = byte;
    }
    // NUL and bytes from 128 up have no code and are skipped.
    if (code != 0) {
      out.push_back(TerminalInput{});
      out.back().key = code;
    }
  }
}

// What to give back if the process ends at once (a second quit request, a crash).
int emergency_fd = -1;
termios emergency_settings{};
// TCSANOW applies the settings without waiting for pending output to drain.
void restore_at_emergency_exit() {
  if (emergency_fd >= 0) tcsetattr(emergency_fd, TCSANOW, &emergency_settings);
}

}  // namespace

void TerminalDecoder::feed(std::string_view bytes, std::vector<TerminalInput>& out) {
  std::string joined;
  if (!pending_.empty()) {
    // Moved out first, because decode() may write pending_ while it still reads the joined bytes.
    joined = std::move(pending_);
    joined.append(bytes);
    bytes = joined;
  }
  // A moved-from string has no guaranteed content, and decode() assigns pending_ only for a
  // sequence cut short.
  pending_.clear();
  decode(bytes, out, &pending_);
  // A sequence no terminal sends this long is input gone wrong: drop it.
  if (pending_.size() > 64) pending_.clear();
}

std::vector<int> decode_terminal_bytes(std::string_view bytes) {
  std::vector<TerminalInput> input;
  decode(bytes, input, nullptr);
  std::vector<int> codes;
  for (const TerminalInput& in : input)
    if (in.kind == TerminalInput::Kind::key) codes.push_back(in.key);
  return codes;
}

TerminalKeys::~TerminalKeys() { restore(); }

bool TerminalKeys::start(int fd, bool suspend) {
  // A background job must not touch the terminal (it would be stopped).
  if (active_ || !isatty(fd)) return false;
  pid_t foreground = tcgetpgrp(fd);  // -1: not our controlling terminal
  if ((foreground != -1 && foreground != getpgrp()) || tcgetattr(fd, &saved_) != 0) return false;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // ISIG is left on, so Ctrl+C still interrupts. Without ICRNL Enter arrives as 13, and without
  // IXON Ctrl+S and Ctrl+Q are ordinary keys.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  // A blocking read waits for one byte, then returns what is there without a timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!suspend) raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // The settings go before the descriptor, as the hook acts once emergency_fd is 0 or more. All of
  // it precedes the switch to raw mode, so an emergency exit right after it can still restore.
  emergency_settings = saved_;
  emergency_fd = fd;
  machine::add_emergency_exit_hook(restore_at_emergency_exit);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    machine::remove_emergency_exit_hook(restore_at_emergency_exit);
    return false;
  }
  fd_ = fd;
  active_ = true;
  return true;
}

void TerminalKeys::restore() {
  if (!active_) return;
  // Output already written drains under the raw settings first. The hook is removed only
  // afterwards, so the terminal stays covered until then.
  tcsetattr(fd_, TCSADRAIN, &saved_);
  machine::remove_emergency_exit_hook(restore_at_emergency_exit);
  active_ = false;
}

bool TerminalKeys::read_input(std::vector<TerminalInput>& input) {
  char bytes[256];
  ssize_t got = read(fd_, bytes, sizeof bytes);
  // An interrupted or empty read is not the end of input; the caller just gets nothing this time.
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), input);
  return true;
}

bool TerminalKeys::read_keys(std::vector<int>& codes) {
  std::vector<TerminalInput> input;
  bool open = read_input(input);
  for (const TerminalInput& in : input)
    if (in.kind == TerminalInput::Kind::key) codes.push_back(in.key);
  return open;
}

}  // namespace common
