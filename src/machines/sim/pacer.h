// Holds virtual time to wall time for paced runs: sleeps, without spinning,
// until a virtual moment is due in real time or the sleep is interrupted.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

class LiveView;

class Pacer {
 public:
  Pacer();
  ~Pacer();
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // Virtual time 0 is now in wall time.
  void start();
  // Ends a sleep early; safe from any thread and from a signal handler.
  void interrupt();
  // Sleeps until virtual moment `target` (microseconds) is due. With a view,
  // input from it also ends the sleep. Returns the virtual moment reached
  // (`target`, or less when interrupted), never less than `from`.
  uint64_t sleep_until(uint64_t from, uint64_t target, LiveView* view);

 private:
  uint64_t elapsed_us() const;
  bool wait_for_interrupt(uint64_t timeout_us);

  std::chrono::steady_clock::time_point origin_;
  int pipe_[2] = {-1, -1};
};

}  // namespace sim
