// The browser machine: the page's canvas, the browser's keyboard and mouse,
// the microphone and the page's Aux source through Web Audio, and the page's
// clock. Single-threaded: the program's waits yield to the browser
// (Asyncify), and audio reaches the sound kit on the main thread while the
// program waits or polls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/browser/capture_feed.h"
#include "machines/browser/frame_pixels.h"
#include "machines/common/auto_sensitivity.h"
#include "machines/common/paced_feed.h"
#include "machines/common/redraw_rows.h"

namespace browser {

class BrowserMachine : public machine::Machine {
 public:
  static constexpr double machine_rate = CaptureFeed::machine_rate;

  BrowserMachine();
  ~BrowserMachine() override;
  BrowserMachine(const BrowserMachine&) = delete;
  BrowserMachine& operator=(const BrowserMachine&) = delete;

  uint64_t now_us() override;
  void wait_until(uint64_t deadline_us) override;
  void wake() override;
  bool poll_event(machine::Event& event) override;
  bool keys_possible() override { return true; }
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override;
  std::string_view wait_prompt() override { return machine::key_wait_prompt; }
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

  // Presses Up and Down as the bars need (common::AutoSensitivity).
  void set_auto_sensitivity(bool on) { auto_sensitivity_on_ = on; }
  // Hides the menu bar at the start with a right click as capture opens.
  void set_hide_menu(bool on) { hide_menu_ = on; }

  // From the page's input callbacks.
  void push_event(const machine::Event& event);
  // A client (page) position to a screen pixel through the canvas's shown size.
  void client_to_screen(double client_x, double client_y, int& x, int& y) const;

 private:
  void deliver_audio();
  void add_silence();
  uint64_t silent_block_end_us() const;

  double start_ms_ = 0;
  bool woken_ = false;
  std::deque<machine::Event> events_;
  machine::AudioSink* sink_ = nullptr;
  std::vector<int16_t> mic_, aux_;
  CaptureFeed feed_;
  // Once the page's audio is lost, silence goes on in real time from then.
  bool lost_ = false;
  common::PacedFeed silence_{CaptureFeed::chunk_samples};
  std::vector<uint8_t> rgba_;
  PageLook look_;
  common::RedrawRows redraw_rows_;
  uint64_t frames_ = 0;
  bool auto_sensitivity_on_ = false;
  bool hide_menu_ = false;
  common::AutoSensitivity auto_sensitivity_;
};

}  // namespace browser
