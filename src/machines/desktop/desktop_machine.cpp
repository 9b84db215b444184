#include "machines/desktop/desktop_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace desktop {

namespace {
constexpr uint64_t default_refresh_us = 16667;
}

std::unique_ptr<DesktopMachine> DesktopMachine::create(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  std::unique_ptr<DesktopMachine> m(new DesktopMachine());
  m->window_ = Window::open(error);
  if (m->window_ == nullptr) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver != nullptr ? driver : "";
  m->window_input_ = name != "offscreen" && name != "dummy" && name != "evdev";
  m->real_waits_ = name == "x11" || name == "wayland";
  m->wake_event_ = SDL_RegisterEvents(1);
  if (m->wake_event_ == static_cast<uint32_t>(-1)) {
    error = "no SDL user event left";
    return nullptr;
  }
  if (pipe(m->wake_pipe_) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  for (int fd : m->wake_pipe_) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  m->terminal_open_ = m->terminal_.start(STDIN_FILENO);
  m->watcher_ = std::thread(&DesktopMachine::watch, m.get());
  return m;
}

DesktopMachine::~DesktopMachine() {
  close_capture();
  if (watcher_.joinable()) {
    stopping_ = true;
    char byte = 1;
    (void)!write(wake_pipe_[1], &byte, 1);
    watcher_.join();
  }
  terminal_.restore();
  for (int fd : wake_pipe_)
    if (fd >= 0) ::close(fd);
}

uint64_t DesktopMachine::now_us() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void DesktopMachine::wake() {
  if (wake_posted_.exchange(true)) return;
  char byte = 0;
  (void)!write(wake_pipe_[1], &byte, 1);
}

void DesktopMachine::watch() {
  // Signals belong to the main thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  bool terminal = terminal_open_;
  while (!stopping_) {
    pollfd fds[2] = {{wake_pipe_[0], POLLIN, 0}, {terminal ? terminal_.fd() : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bool woke = false;
    if (fds[0].revents != 0) {
      char bytes[64];
      while (read(wake_pipe_[0], bytes, sizeof bytes) > 0) {
      }
      wake_posted_ = false;
      woke = true;
    }
    if (terminal && fds[1].revents != 0) {
      std::vector<int> codes;
      bool open = terminal_.read_keys(codes);
      std::lock_guard lock(mutex_);
      terminal_codes_.insert(terminal_codes_.end(), codes.begin(), codes.end());
      if (!open) terminal = terminal_open_ = false;
      woke = true;
    }
    if (woke && !stopping_) notify();
  }
}

void DesktopMachine::notify() {
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = true;
  }
  woken_.notify_all();
  SDL_Event e;
  SDL_zero(e);
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

bool DesktopMachine::sleep_until(uint64_t until_us) {
  uint64_t now = now_us();
  if (now >= until_us) return false;
  uint64_t wait_us = until_us - now;
  if (real_waits_) {
    int ms = wait_us >= 3600000000u ? 3600000 : static_cast<int>((wait_us + 999) / 1000);
    bool woken = SDL_WaitEventTimeout(nullptr, ms) == 1;
    std::lock_guard lock(mutex_);
    wake_pending_ = false;
    return woken;
  }
  std::unique_lock lock(mutex_);
  woken_.wait_for(lock, std::chrono::microseconds(wait_us), [this] { return wake_pending_; });
  bool woken = wake_pending_;
  wake_pending_ = false;
  lock.unlock();
  SDL_PumpEvents();
  return woken || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void DesktopMachine::wait_until(uint64_t deadline_us) {
  for (;;) {
    audio_.maintain(now_us());
    {
      std::lock_guard lock(mutex_);
      if (!terminal_codes_.empty()) return;
    }
    if (now_us() >= deadline_us) return;
    uint64_t retry = audio_.next_retry_us();
    if (sleep_until(retry < deadline_us ? retry : deadline_us)) return;
  }
}

bool DesktopMachine::take_terminal_key(machine::Event& out) {
  std::lock_guard lock(mutex_);
  if (terminal_codes_.empty()) return false;
  out = machine::Event{};
  out.kind = machine::Event::Kind::key;
  out.key = terminal_codes_.front();
  terminal_codes_.pop_front();
  return true;
}

bool DesktopMachine::translate(const SDL_Event& e, machine::Event& out) {
  if (e.type == wake_event_) return false;
  if (e.type == SDL_AUDIODEVICEREMOVED) {
    audio_.on_device_event(e.adevice);
    return false;
  }
  return window_->translate(e, out);
}

bool DesktopMachine::poll_event(machine::Event& event) {
  audio_.maintain(now_us());
  if (window_->take_pending(event)) return true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (translate(e, event)) return true;
  }
  return take_terminal_key(event);
}

bool DesktopMachine::keys_possible() {
  if (window_input_) return true;
  std::lock_guard lock(mutex_);
  return terminal_open_ || !terminal_codes_.empty();
}

void DesktopMachine::present(const machine::FrameView& frame) { window_->present(frame); }

uint64_t DesktopMachine::refresh_interval_us() {
  uint64_t interval = window_->refresh_interval_us();
  return interval > 0 ? interval : default_refresh_us;
}

bool DesktopMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  return audio_.open(sink, error);
}

void DesktopMachine::close_capture() { audio_.close(); }

}  // namespace desktop
