// A machine in front of another that sends each processed frame to the bar
// outputs and, with a delay, shows every picture and frame that much later
// (speakers that lag). Everything else goes straight through.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "machine/machine.h"
#include "machines/common/bars_out.h"
#include "machines/common/forwarding_machine.h"

namespace common {

class BarsMachine : public ForwardingMachine {
 public:
  // `out` may be null (a delay alone); it outlives this machine's frames.
  BarsMachine(machine::Machine& inner, BarsOut* out, int delay_ms);

  void wait_until(uint64_t deadline_us) override;
  void present(const machine::FrameView& frame) override;
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

  // Pictures waiting for their moment (for tests).
  std::size_t views_waiting() const { return views_.size(); }

 private:
  struct LateView {
    uint64_t due_us;
    std::vector<uint8_t> packed;
    uint8_t colours[16][3];
    int changed_top, changed_bottom;
  };
  struct LateFrame {
    uint64_t due_us;
    BarsFrame frame;
  };
  void release_due();
  uint64_t next_due() const;

  BarsOut* out_;
  uint64_t delay_us_;
  std::size_t max_views_;
  std::deque<LateView> views_;
  std::deque<LateFrame> frames_;
  bool next_redraws_all_ = false;
  bool pointer_visible_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;
  std::vector<uint8_t> unpacked_;
};

}  // namespace common
