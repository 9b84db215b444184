// A real-time view of a simulated run (a window): shows the screen and
// supplies keyboard and mouse input in DOS codes and screen pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"

namespace common {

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

// Opens a window as a live view; nullptr with the reason in error. Defined by
// the view library a program links (the desktop window's, tormeld_window).
std::unique_ptr<LiveView> open_window_view(std::string& error);

}  // namespace common
