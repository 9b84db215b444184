// Holds virtual time to wall time for paced runs: sleeps, without spinning,
// until a virtual moment is due in real time or the sleep is interrupted.
#pragma once

#include <chrono>
#include <cstdint>

#include "machines/common/wake_pipe.h"

namespace common {
class LiveView;
}

namespace sim {

class Pacer {
 public:
  Pacer();
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // Virtual time 0 is now in wall time.
  void start();
  // Ends a sleep early; safe from any thread and from a signal handler.
  void interrupt();
  // Sleeps until virtual moment `target` (microseconds) is due. With a view,
  // input from it also ends the sleep. Returns the virtual moment reached
  // (`target`, or less when interrupted), never less than `from`.
  uint64_t sleep_until(uint64_t from, uint64_t target, common::LiveView* view);

 private:
  uint64_t elapsed_us() const;

  std::chrono::steady_clock::time_point origin_;
  common::WakePipe interrupts_;
};

}  // namespace sim
