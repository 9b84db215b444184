// A real-time view of a simulated run (a desktop window): shows the screen
// and supplies keyboard and mouse input in DOS codes and screen pixels.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace sim {

class LiveView {
 public:
  virtual ~LiveView() = default;
  virtual void show(const machine::FrameView& frame) = 0;
  virtual uint64_t refresh_interval_us() = 0;
  virtual bool poll(machine::Event& event) = 0;
  // Returns when input arrives or after the timeout.
  virtual void wait_input(uint64_t timeout_us) = 0;
  // The user closed the view.
  virtual bool closed() = 0;
};

}  // namespace sim
