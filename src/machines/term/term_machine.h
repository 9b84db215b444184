// The terminal machine: the screen drawn in character cells on the
// terminal's alternate screen, keys and the mouse (SGR reports) read from it,
// sound rendered by the machine itself (a generator or a sound file) and
// delivered in real time, or live sound delivered as it arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/auto_sensitivity.h"
#include "machines/common/paced_feed.h"
#include "machines/common/terminal_keys.h"
#include "machines/common/wake_pipe.h"
#include "machines/term/cell_screen.h"
#include "machines/term/colours.h"
#include "machines/term/live_sound.h"

namespace term {

// Samples first .. first + n - 1 of a mono signal at the capture rate.
using SampleSource = std::function<void(uint64_t first, int16_t* out, std::size_t n)>;

class TermMachine : public machine::Machine {
 public:
  struct Setup {
    int input_fd = 0;   // keys and the mouse; -1 for none
    int output_fd = 1;  // the picture
    ColourDepth depth = ColourDepth::direct;
    bool mouse = true;
    // The size when the output is no terminal (or reports none).
    int columns = 80;
    int rows = 24;
    SampleSource mic;  // silence when empty
    SampleSource aux;  // silence when empty; feeds left and right
    // When set, this delivers instead of mic and aux.
    std::shared_ptr<LiveSound> live;
    uint64_t refresh_us = 33'333;
    bool auto_sensitivity = false;  // press Up and Down as the bars need
  };

  // Takes the terminal: raw mode, the alternate screen, the cursor hidden,
  // the mouse reported. Nullptr with the reason when it cannot.
  static std::unique_ptr<TermMachine> create(Setup setup, std::string& error);
  ~TermMachine() override;
  TermMachine(const TermMachine&) = delete;
  TermMachine& operator=(const TermMachine&) = delete;

  // Gives the terminal back as it was; also done by the destructor.
  void restore();

  uint64_t now_us() override;
  void wait_until(uint64_t deadline_us) override;
  void wake() override;
  bool poll_event(machine::Event& event) override;
  bool keys_possible() override;
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override { return setup_.refresh_us; }
  std::string_view wait_prompt() override { return machine::key_wait_prompt; }
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

  // The terminal reports the mouse (it takes input and the mouse was asked for).
  bool mouse_reported() const { return setup_.mouse; }
  const CellScreen& screen() const { return screen_; }
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  explicit TermMachine(Setup setup);
  bool take_terminal(std::string& error);
  void measure();
  void check_resize();
  void read_input();
  void translate(const common::TerminalInput& in);
  void feed_audio(uint64_t now);
  uint64_t audio_block_end() const;
  void write_out(const std::string& bytes);

  Setup setup_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  common::WakePipe wake_pipe_;
  common::TerminalKeys keys_;
  bool input_open_ = false;
  bool screen_taken_ = false;
  bool output_broken_ = false;
  std::deque<machine::Event> events_;
  common::AutoSensitivity auto_sensitivity_;
  int buttons_held_ = 0;
  CellScreen screen_;
  std::string out_;
  uint64_t bytes_written_ = 0;

  machine::AudioSink* sink_ = nullptr;
  bool live_running_ = false;
  common::PacedFeed feed_;
  std::vector<int16_t> mic_, aux_mono_, aux_;
};

}  // namespace term
