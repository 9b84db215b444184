#include "machines/desktop/desktop_machine.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "machines/common/dos_keys.h"
#include "machines/desktop/display_fd.h"

namespace desktop {

namespace {

constexpr uint64_t default_refresh_us = 16667;
// A window whose events cannot be waited on is looked at this often while waiting.
constexpr uint64_t window_poll_us = 10000;
// SDL reads the window system's connection with several system calls, and
// the program asks for input many times a frame: between waits it is looked
// at this often, and read when it has something.
constexpr uint64_t look_interval_us = 1000;

}  // namespace

std::unique_ptr<DesktopMachine> DesktopMachine::create(const Setup& setup, std::string& error,
                                                       bool& invisible) {
  invisible = false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Closing the window is one request (its close event), not a second one through SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The program reads keys, never composed text: the X input method need not
  // load the locale's compose table (half a megabyte) nor look for an input
  // method server, unless the user names them.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  setenv("XMODIFIERS", "@im=none", 0);
  std::unique_ptr<DesktopMachine> m(new DesktopMachine());
  if (!m->wake_pipe_.open(error) || !m->stop_pipe_.open(error)) return nullptr;
  m->window_ = Window::open(error, setup.scale);
  if (m->window_ == nullptr) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver != nullptr ? driver : "";
  m->window_input_ = name != "offscreen" && name != "dummy" && name != "evdev";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!m->window_input_ && (asked == nullptr || name != asked)) {
    // SDL falls back to these when the display refuses it: nobody would see the window.
    error = "no window can be shown (SDL fell back to its invisible \"" + name +
            "\" video driver; set SDL_VIDEODRIVER=" + name + " to run so)";
    invisible = true;
    return nullptr;
  }
  if (setup.fullscreen) m->window_->toggle_fullscreen();
  m->auto_sensitivity_on_ = setup.auto_sensitivity;
  m->audio_.choose(setup.capture);
  m->display_fd_ = display_connection_fd(m->window_->sdl_window());
  m->terminal_open_ = m->terminal_.start(STDIN_FILENO);
  if (m->terminal_open_) m->terminal_thread_ = std::thread(&DesktopMachine::read_terminal, m.get());
  return m;
}

DesktopMachine::~DesktopMachine() {
  close_capture();
  if (terminal_thread_.joinable()) {
    stop_pipe_.post();
    terminal_thread_.join();
  }
  terminal_.restore();
}

uint64_t DesktopMachine::now_us() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void DesktopMachine::wake() { wake_pipe_.post(); }

void DesktopMachine::read_terminal() {
  // Signals belong to the main thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    pollfd fds[2] = {{stop_pipe_.read_fd(), POLLIN, 0}, {terminal_.fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents == 0) continue;
    std::vector<int> codes;
    bool open = terminal_.read_keys(codes);
    {
      std::lock_guard lock(mutex_);
      terminal_codes_.insert(terminal_codes_.end(), codes.begin(), codes.end());
      if (!open) terminal_open_ = false;
    }
    wake();
    if (!open) return;
  }
}

bool DesktopMachine::sleep_until(uint64_t until_us) {
  // Events already read from the window system are in SDL's queue after this,
  // so the connection's descriptor shows only what is still to come.
  uint64_t now = now_us();
  if (pump_needed_ || display_fd_ < 0) pump_events(now);
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  if (now >= until_us) return false;
  uint64_t wait_us = until_us - now;
  if (window_input_ && display_fd_ < 0) wait_us = std::min(wait_us, window_poll_us);
  int ms = static_cast<int>(std::min<uint64_t>((wait_us + 999) / 1000, 3600000));
  pollfd fds[2] = {{wake_pipe_.read_fd(), POLLIN, 0}, {display_fd_, POLLIN, 0}};
  int ready = poll(fds, 2, ms);
  if (ready <= 0) return ready < 0 && errno == EINTR;
  if (fds[0].revents != 0) wake_pipe_.clear();
  if (fds[1].revents != 0) pump_needed_ = true;
  return true;
}

// A wait without a deadline after a quit request, or one that nothing can
// end: no input and no capture (whose work always has a next moment).
bool DesktopMachine::nothing_to_wait_for(uint64_t deadline_us) {
  if (deadline_us != machine::forever) return false;
  if (machine::quit_requested()) return true;
  return !keys_possible() && audio_.next_work_us() == machine::forever;
}

void DesktopMachine::wait_until(uint64_t deadline_us) {
  for (;;) {
    if (audio_.maintain(now_us())) return;  // silence was delivered
    {
      std::lock_guard lock(mutex_);
      if (!terminal_codes_.empty()) return;
    }
    if (now_us() >= deadline_us) return;
    if (nothing_to_wait_for(deadline_us)) {
      if (!machine::quit_requested()) machine::request_quit();
      return;
    }
    if (sleep_until(std::min(audio_.next_work_us(), deadline_us))) return;
  }
}

bool DesktopMachine::take_terminal_key(machine::Event& out) {
  std::lock_guard lock(mutex_);
  if (terminal_codes_.empty()) return false;
  out = common::key_event(terminal_codes_.front());
  terminal_codes_.pop_front();
  return true;
}

void DesktopMachine::pump_events(uint64_t now) {
  SDL_PumpEvents();
  pump_needed_ = false;
  last_look_us_ = now;
}

bool DesktopMachine::display_readable() {
  pollfd fd{display_fd_, POLLIN, 0};
  return poll(&fd, 1, 0) != 0;
}

bool DesktopMachine::poll_event(machine::Event& event) {
  const uint64_t now = now_us();
  audio_.maintain(now);
  if (!auto_keys_.empty()) {
    event = machine::Event{};
    event.key = auto_keys_.front();
    auto_keys_.pop_front();
    return true;
  }
  if (window_->take_pending(event)) return true;
  if (pump_needed_ || display_fd_ < 0) {
    pump_events(now);
  } else if (now - last_look_us_ >= look_interval_us) {
    last_look_us_ = now;
    if (display_readable()) pump_events(now);
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (e.type == SDL_AUDIODEVICEREMOVED) {
      audio_.on_device_event(e.adevice);
      continue;
    }
    pump_needed_ = true;  // handling it may resize or redraw the window
    if (window_->translate(e, event)) return true;
  }
  return take_terminal_key(event);
}

bool DesktopMachine::keys_possible() {
  if (window_input_) return true;
  std::lock_guard lock(mutex_);
  return terminal_open_ || !terminal_codes_.empty();
}

void DesktopMachine::frame_done(const machine::FrameReport& report, const machine::FrameView&) {
  if (!auto_sensitivity_on_) return;
  if (const int key = auto_sensitivity_.key_after(report)) auto_keys_.push_back(key);
}

void DesktopMachine::present(const machine::FrameView& frame) {
  window_->present(frame);
  pump_needed_ = true;
}

uint64_t DesktopMachine::refresh_interval_us() {
  uint64_t interval = window_->refresh_interval_us();
  return interval > 0 ? interval : default_refresh_us;
}

bool DesktopMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  return audio_.open(sink, error);
}

void DesktopMachine::close_capture() { audio_.close(); }

}  // namespace desktop
