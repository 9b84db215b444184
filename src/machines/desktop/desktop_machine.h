// The desktop machine: the SDL2 window, the terminal's keys, SDL2 audio capture
// and a steady clock.
#pragma once

#include <SDL.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "machine/machine.h"
#include "machines/common/auto_sensitivity.h"
#include "machines/common/terminal_keys.h"
#include "machines/common/wake_pipe.h"
#include "machines/desktop/audio_capture.h"
#include "machines/desktop/window.h"

namespace desktop {

class DesktopMachine : public machine::Machine {
 public:
  struct Setup {
    int scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    bool auto_sensitivity = false;  // press Up and Down as the bars need
    CaptureChoice capture;
  };
  // Opens the window; nullptr with the reason in error when there is none.
  // An invisible video driver (offscreen, dummy), which SDL falls back to when
  // the display turns it away, is refused the same way with invisible set,
  // unless SDL_VIDEODRIVER names it.
  static std::unique_ptr<DesktopMachine> create(const Setup& setup, std::string& error, bool& invisible);
  static std::unique_ptr<DesktopMachine> create(std::string& error) {
    bool invisible = false;
    return create(Setup{}, error, invisible);
  }
  ~DesktopMachine() override;

  uint64_t now_us() override;
  void wait_until(uint64_t deadline_us) override;
  void wake() override;  // async-signal-safe
  bool poll_event(machine::Event& event) override;
  bool keys_possible() override;
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override;
  std::string_view wait_prompt() override { return machine::key_wait_prompt; }
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;
  // SDL's audio hung in a call that never returned: the process should end
  // without tearing SDL down.
  bool audio_stuck() const { return audio_.stuck(); }

 private:
  DesktopMachine() = default;
  void read_terminal();  // the helper thread while a terminal delivers keys
  bool take_terminal_key(machine::Event& out);
  bool sleep_until(uint64_t until_us);  // true when woken
  bool nothing_to_wait_for(uint64_t deadline_us);
  void pump_events(uint64_t now);
  bool display_readable();

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<Window> window_;
  bool window_input_ = false;  // the video driver delivers real input
  int display_fd_ = -1;        // the window system's connection, for waits
  // SDL's queue holds all the window system has sent, as far as the
  // connection shows, unless the connection had something at the last wake-up
  // or the window was used since (a present, a resize) and may have read
  // events into the X library's own queue.
  bool pump_needed_ = true;
  uint64_t last_look_us_ = 0;  // at the connection, between waits
  AudioCapture audio_{[this] { return now_us(); }};
  common::TerminalKeys terminal_;

  common::WakePipe wake_pipe_;  // wake() posts here; waits sleep on it
  common::WakePipe stop_pipe_;  // ends the terminal thread
  std::thread terminal_thread_;

  bool auto_sensitivity_on_ = false;
  common::AutoSensitivity auto_sensitivity_;
  std::deque<int> auto_keys_;  // its presses, taken first by poll_event

  std::mutex mutex_;  // shared with the terminal thread
  std::deque<int> terminal_codes_;
  bool terminal_open_ = false;
};

}  // namespace desktop
