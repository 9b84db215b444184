// Wakes a thread that sleeps in poll(): post() writes one byte to a pipe whose
// read end the sleeper polls. Posts coalesce until the sleeper clears them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace common {

class WakePipe {
 public:
  WakePipe() = default;
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // Opens the pipe (non-blocking, close-on-exec); false with the reason.
  bool open(std::string& error);
  bool is_open() const { return fds_[0] >= 0; }

  // Async-signal-safe; callable from any thread.
  void post();
  // The end to poll for POLLIN; -1 when not open.
  int read_fd() const { return fds_[0]; }
  // Takes the posts seen so far; true when there was one. A later post()
  // wakes the next poll again.
  bool clear();
  // Sleeps until a post or the timeout; true when posted (and cleared).
  bool wait(uint64_t timeout_us);

 private:
  int fds_[2] = {-1, -1};
  std::atomic<bool> posted_{false};
};

}  // namespace common
