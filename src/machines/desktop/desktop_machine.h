// The desktop machine: the SDL2 window, the terminal's keys, SDL2 audio capture
// and a steady clock.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "machine/machine.h"
#include "machines/desktop/audio_capture.h"
#include "machines/desktop/terminal_keys.h"
#include "machines/desktop/window.h"

namespace desktop {

class DesktopMachine : public machine::Machine {
 public:
  // Opens the window; nullptr with the reason in error when there is none.
  static std::unique_ptr<DesktopMachine> create(std::string& error);
  ~DesktopMachine() override;

  uint64_t now_us() override;
  void wait_until(uint64_t deadline_us) override;
  void wake() override;  // async-signal-safe
  bool poll_event(machine::Event& event) override;
  bool keys_possible() override;
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override;
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;

 private:
  DesktopMachine() = default;
  void watch();  // the helper thread: wake-ups and terminal keys
  void notify();
  bool translate(const SDL_Event& e, machine::Event& out);
  bool take_terminal_key(machine::Event& out);
  bool sleep_until(uint64_t until_us);  // true when woken

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<Window> window_;
  bool window_input_ = false;  // the video driver delivers real input
  bool real_waits_ = false;    // SDL_WaitEventTimeout sleeps instead of polling
  uint32_t wake_event_ = 0;
  AudioCapture audio_;
  TerminalKeys terminal_;

  int wake_pipe_[2] = {-1, -1};
  std::atomic<bool> wake_posted_{false};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;

  std::mutex mutex_;  // shared with the helper thread
  std::condition_variable woken_;
  bool wake_pending_ = false;
  std::deque<int> terminal_codes_;
  bool terminal_open_ = false;
};

}  // namespace desktop
