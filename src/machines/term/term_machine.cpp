/*
 * Runs the analyser's machine interface on a terminal: pictures go out as escape sequences, while
 * keys, mouse reports and sound come in. The program's thread does its work inside wait_until and
 * poll_event, which both feed due audio and handle a resize before looking at events. Input passes
 * through translate into events_, which poll_event empties one at a time. Signals and other
 * threads do not touch that state; they set a flag or post to the wake pipe. Taking the terminal
 * and restoring it mirror each other, and file-level atomics let the signal and emergency handlers
 * find the machine that holds it.
 */
#include "machines/term/term_machine.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "machines/common/dos_keys.h"

namespace term {

namespace {

// The audio buffers are sized once from this, so a single step of feed_audio must not exceed it.
constexpr std::size_t chunk_samples = 512;

// Alternate screen, cursor hidden, no line wrap; the mouse as SGR reports of
// presses, releases and every move.
constexpr char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr char enter_mouse[] = "\x1b[?1003h\x1b[?1006h";
// Turns mouse reports off even if they were not turned on, so one string serves both ways out.
constexpr char leave_screen[] = "\x1b[?1003l\x1b[?1006l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// The one machine that holds the terminal, for the signal handlers.
std::atomic<TermMachine*> holder{nullptr};
// The descriptor to clean up at an emergency exit, -1 when there is nothing to undo. The handler
// exchanges it for -1, so the sequence is written once even if the handler runs again.
std::atomic<int> emergency_output{-1};
std::atomic<bool> resized{false};
struct sigaction previous_winch = {};

// The flag is set before the wake, so the loop that wakes up finds it. Measuring and drawing are
// left to check_resize, outside the signal handler.
void on_winch(int) {
  resized.store(true);
  if (TermMachine* m = holder.load()) m->wake();
}

// Async-signal-safe: only write(). CAN first ends a sequence the program
// was in the middle of writing.
void leave_at_emergency_exit() {
  static constexpr char cancel = '\x18';
  int fd = emergency_output.exchange(-1);
  if (fd < 0) return;
  (void)!write(fd, &cancel, 1);
  (void)!write(fd, leave_screen, sizeof leave_screen - 1);
}

}  // namespace

TermMachine::TermMachine(Setup setup) : setup_(std::move(setup)), screen_(setup_.depth) {
  mic_.resize(chunk_samples);
  aux_mono_.resize(chunk_samples);
  aux_.resize(2 * chunk_samples);
}

// The pipe is opened before the terminal is taken because on_winch may post to it as soon as it is
// installed. On failure the destructor runs, and restore does nothing as screen_taken_ is still
// false.
std::unique_ptr<TermMachine> TermMachine::create(Setup setup, std::string& error) {
  std::unique_ptr<TermMachine> m(new TermMachine(std::move(setup)));
  if (!m->wake_pipe_.open(error) || !m->take_terminal(error)) return nullptr;
  return m;
}

bool TermMachine::take_terminal(std::string& error) {
  TermMachine* none = nullptr;
  // Signal handling and the emergency hook are process-wide, so a second machine is refused until
  // restore clears holder.
  if (!holder.compare_exchange_strong(none, this)) {
    error = "another terminal machine holds the terminal";
    return false;
  }
  // Without usable input the machine still runs, showing pictures only; the mouse is switched off
  // too, since its reports arrive on the same descriptor.
  if (setup_.input_fd >= 0) input_open_ = keys_.start(setup_.input_fd, false);
  if (!input_open_) setup_.mouse = false;
  struct sigaction action = {};
  action.sa_handler = on_winch;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_winch);
  // The descriptor and the hook are in place before the first escape sequence, so an emergency
  // exit halfway through entering still leaves the alternate screen.
  emergency_output.store(setup_.output_fd);
  machine::add_emergency_exit_hook(leave_at_emergency_exit);
  screen_taken_ = true;
  std::string start = enter_screen;
  if (setup_.mouse) start += enter_mouse;
  write_out(start);
  measure();
  return true;
}

// Safe to repeat, as the flag makes later calls return at once. holder is cleared last, when
// nothing of this machine is installed any more and another may take over.
void TermMachine::restore() {
  if (!screen_taken_) return;
  screen_taken_ = false;
  // Written before the hook goes: a second quit request in between still
  // leaves the screen (twice is harmless).
  write_out(leave_screen);
  machine::remove_emergency_exit_hook(leave_at_emergency_exit);
  emergency_output.store(-1);
  sigaction(SIGWINCH, &previous_winch, nullptr);
  keys_.restore();
  input_open_ = false;
  holder.store(nullptr);
}

// Sound stops first, so no live delivery reaches the sink while the rest is taken down.
TermMachine::~TermMachine() {
  close_capture();
  restore();
}

uint64_t TermMachine::now_us() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void TermMachine::wake() { wake_pipe_.post(); }

// Falls back to the configured size when the ioctl fails or reports a zero dimension, as some
// terminals do.
void TermMachine::measure() {
  winsize size = {};
  int columns = setup_.columns, rows = setup_.rows;
  if (ioctl(setup_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  screen_.resize(columns, rows);
}

void TermMachine::check_resize() {
  // Clears the flag before measuring: a resize that arrives during the redraw sets it again and is
  // handled on the next pass.
  if (!resized.exchange(false)) return;
  measure();
  out_.clear();
  screen_.redraw(out_);
  write_out(out_);
}

// Writes the whole string, carrying on after partial writes, since a sequence cut short would
// garble the screen. After a hard failure output_broken_ turns later calls into no-ops.
void TermMachine::write_out(const std::string& bytes) {
  if (output_broken_) return;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(setup_.output_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A non-blocking output that is full is waited for, 100 ms at a time, instead of spinning.
      pollfd fd{setup_.output_fd, POLLOUT, 0};
      poll(&fd, 1, 100);
      continue;
    }
    if (n <= 0) {
      // The terminal is gone (hung up): nothing more can be shown.
      output_broken_ = true;
      if (!machine::quit_requested()) machine::request_quit();
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    bytes_written_ += static_cast<uint64_t>(n);
  }
}

// Turns one terminal input into events. A button report queues a move and then the button, so the
// pointer is at the right place when the click is seen. Moves to A and B followed by a press at B
// leave two events: move B, button_down B. A move after a button gets its own entry, which keeps
// the order.
void TermMachine::translate(const common::TerminalInput& in) {
  using Kind = common::TerminalInput::Kind;
  if (in.kind == Kind::key) {
    events_.push_back(common::key_event(in.key));
    return;
  }
  machine::Event e;
  // The result can be ignored: outside the picture x and y are those of the nearest edge.
  screen_.cell_to_screen(in.column, in.row, e.x, e.y);
  e.kind = machine::Event::Kind::pointer_move;
  // Moves coalesce: only where the pointer is now matters.
  if (!events_.empty() && events_.back().kind == machine::Event::Kind::pointer_move)
    events_.back() = e;
  else
    events_.push_back(e);
  if (in.kind == Kind::mouse_move) return;
  e.button = in.button;
  e.kind = in.kind == Kind::mouse_press ? machine::Event::Kind::button_down : machine::Event::Kind::button_up;
  events_.push_back(e);
}

void TermMachine::read_input() {
  std::vector<common::TerminalInput> input;
  // Input read before the end or error is still translated below.
  if (!keys_.read_input(input)) input_open_ = false;
  for (const common::TerminalInput& in : input) translate(in);
}

// Delivers the samples due by now, in pieces that end at the sink's block boundary at the latest,
// until none are due. Both sources get the same first position and so stay in step. Does nothing
// while live sound runs, as that comes from its own thread.
void TermMachine::feed_audio(uint64_t now) {
  while (sink_ != nullptr && !live_running_) {
    std::size_t n = feed_.next(now, sink_->samples_to_block_end());
    if (n == 0) return;
    uint64_t first = feed_.position();
    if (setup_.mic)
      setup_.mic(first, mic_.data(), n);
    else
      std::fill_n(mic_.begin(), n, 0);
    if (setup_.aux)
      setup_.aux(first, aux_mono_.data(), n);
    else
      std::fill_n(aux_mono_.begin(), n, 0);
    for (std::size_t i = 0; i < n; ++i) aux_[2 * i] = aux_[2 * i + 1] = aux_mono_[i];
    feed_.sent(n);
    sink_->deliver(mic_.data(), aux_.data(), n);
  }
}

uint64_t TermMachine::audio_block_end() const {
  return sink_ == nullptr || live_running_ ? machine::forever
                                           : feed_.block_end_us(sink_->samples_to_block_end());
}

// Sleeps until a wake, an event or the deadline, and wakes in between for audio blocks, resizes
// and input. Each turn feeds audio before testing for return, so sound keeps its pace even when
// the deadline has already passed.
void TermMachine::wait_until(uint64_t deadline_us) {
  for (;;) {
    uint64_t now = now_us();
    feed_audio(now);
    check_resize();
    if (wake_pipe_.clear() || !events_.empty() || now >= deadline_us) return;
    // Only an endless wait is cut short by a quit request; a wait with a deadline runs to it.
    if (machine::quit_requested() && deadline_us == machine::forever) return;
    uint64_t target = std::min(deadline_us, audio_block_end());
    // Live sound has always a next delivery, which wakes the machine.
    if (target == machine::forever && !keys_possible() && !live_running_) {
      machine::request_quit();
      return;
    }
    // poll skips a negative descriptor and leaves its revents at 0, so closed input needs no
    // separate case.
    pollfd fds[2] = {{wake_pipe_.read_fd(), POLLIN, 0}, {input_open_ ? keys_.fd() : -1, POLLIN, 0}};
    timespec timeout = {};
    timespec* wait = nullptr;
    if (target != machine::forever) {
      // A target already passed gives a zero timeout. 1,500,000 us left becomes 1 s and
      // 500,000,000 ns; ppoll takes this without rounding to milliseconds.
      uint64_t left = target > now ? target - now : 0;
      timeout.tv_sec = static_cast<time_t>(left / 1'000'000);
      timeout.tv_nsec = static_cast<long>(left % 1'000'000) * 1000;
      wait = &timeout;
    }
    int ready = ppoll(fds, 2, wait, nullptr);
    if (ready > 0 && fds[1].revents != 0) read_input();
  }
}

bool TermMachine::poll_event(machine::Event& event) {
  feed_audio(now_us());
  check_resize();
  // The terminal is read only when the queue is empty, and with a zero timeout, so this does not
  // block.
  if (events_.empty() && input_open_) {
    pollfd fd{keys_.fd(), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) read_input();
  }
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// A key already queued still counts after the input has closed.
bool TermMachine::keys_possible() {
  if (input_open_) return true;
  return std::any_of(events_.begin(), events_.end(),
                     [](const machine::Event& e) { return e.kind == machine::Event::Kind::key; });
}

void TermMachine::present(const machine::FrameView& frame) {
  out_.clear();
  screen_.update(frame, out_);
  if (!out_.empty()) write_out(out_);
}

// Live sound is started before any member changes, so a refusal leaves the machine without a sink.
// live_running_ then keeps feed_audio from delivering as well.
bool TermMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  if (sink == nullptr) {
    error = "no audio sink";
    return false;
  }
  if (setup_.live) {
    if (!setup_.live->start(sink, error)) return false;
    live_running_ = true;
  }
  sink_ = sink;
  feed_.start(now_us());
  return true;
}

// Stops live delivery before letting go of the sink; does no harm when nothing is open.
void TermMachine::close_capture() {
  if (live_running_) setup_.live->stop();
  live_running_ = false;
  sink_ = nullptr;
}

void TermMachine::frame_done(const machine::FrameReport& report, const machine::FrameView&) {
  if (!setup_.auto_sensitivity) return;
  // A key of 0 means no change is needed. Others are queued like typed keys, so the program
  // handles them in the same way.
  if (const int key = auto_sensitivity_.key_after(report)) events_.push_back(common::key_event(key));
}

}  // namespace term
