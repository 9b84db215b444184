// A small machine of the contract suite's own, correct unless one fault is
// planted in it: each fault is one a machine was once seen to have, and its
// rule must fail on it. A virtual clock, capture it renders itself (silence)
// by that clock, and the picture it keeps as a window surface does.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/paced_feed.h"
#include "machines/common/redraw_rows.h"

namespace contract {

enum class Fault {
  none,
  busy_wait,               // spins through a wait instead of sleeping
  fast_capture,            // its capture clock runs 45 % fast
  block_end_rounded_down,  // wakes for a block one sample early
  never_quits,             // a wait nothing can end sleeps for ever
  drops_last_row,          // redraws a changed band but its last row
};
const char* fault_name(Fault fault);

class PlantedMachine : public machine::Machine {
 public:
  explicit PlantedMachine(Fault fault) : fault_(fault) {}

  uint64_t now_us() override { return now_; }
  void wait_until(uint64_t deadline_us) override;
  void wake() override { woken_.store(true); }
  bool poll_event(machine::Event&) override { return false; }
  bool keys_possible() override { return false; }
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override { return 16'667; }
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override { sink_ = nullptr; }

  // What it shows (640 x 480 ARGB).
  const std::vector<uint32_t>& picture() const { return picture_; }

 private:
  uint64_t feed_clock(uint64_t now) const;
  uint64_t block_end() const;
  void deliver();

  Fault fault_;
  uint64_t now_ = 0;
  std::atomic<bool> woken_{false};
  machine::AudioSink* sink_ = nullptr;
  uint64_t capture_start_ = 0;
  common::PacedFeed feed_{512, UINT64_MAX};
  std::vector<int16_t> silence_ = std::vector<int16_t>(1024, 0);
  common::RedrawRows redraw_;
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(machine::screen_width * machine::screen_height, 0);
};

}  // namespace contract
