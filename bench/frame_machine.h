// A machine for timing whole frames: its clock jumps to each deadline, every
// wait completes the queued block at once from the demo music, no input ever
// arrives and nothing is shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace bench {

class FrameMachine : public machine::Machine {
 public:
  FrameMachine();

  uint64_t now_us() override { return now_us_; }
  void wait_until(uint64_t deadline_us) override;
  void wake() override {}
  bool poll_event(machine::Event&) override { return false; }
  bool keys_possible() override { return false; }
  void present(const machine::FrameView& frame) override {
    if (presenter_) presenter_(frame);
  }
  uint64_t refresh_interval_us() override { return presenter_ ? refresh_us_ : 0; }
  bool open_capture(machine::AudioSink* sink, std::string&) override;
  void close_capture() override { sink_ = nullptr; }

  // Shows frames through a presenter at most once per refresh interval (none:
  // nothing is shown, as headless).
  void set_presenter(std::function<void(const machine::FrameView&)> presenter, uint64_t refresh_us) {
    presenter_ = std::move(presenter);
    refresh_us_ = refresh_us;
  }

 private:
  std::function<void(const machine::FrameView&)> presenter_;
  uint64_t refresh_us_ = 0;
  std::vector<int16_t> music_;
  std::vector<int16_t> aux_;
  std::size_t position_ = 0;
  uint64_t samples_delivered_ = 0;
  uint64_t now_us_ = 0;
  machine::AudioSink* sink_ = nullptr;
};

// The program started up on a FrameMachine in a scratch working directory
// whose settings file selects display mode 1..7; shut down (capture and
// graphics closed, no closing picture) when the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(int mode);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  FrameMachine& machine() { return machine_; }

 private:
  FrameMachine machine_;
  std::filesystem::path previous_dir_;
  std::filesystem::path dir_;
};

}  // namespace bench
