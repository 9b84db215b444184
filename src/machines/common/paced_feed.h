// The samples of a capture a machine produces itself (a generator, a file,
// silence while a device is quiet), handed out by the clock: sample k is due
// capture_rate-th (k + 1) of a second after the start. Deliveries stop at the
// end of the block being filled, that block's end is reported rounded up, and
// a feed that falls behind (the process stopped, a slow terminal) skips ahead
// instead of catching up with a flood. The simulated PC's samples, the
// desktop's and the browser's silence once a device is gone, and the terminal
// machine's sound all go out through one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

class PacedFeed {
 public:
  // Largest delivery; samples further behind than max_behind are skipped.
  explicit PacedFeed(std::size_t max_chunk = 512, uint64_t max_behind = 11025);

  // Sample 0 is due one sample's time after now_us.
  void start(uint64_t now_us);
  // How many samples to deliver now: those due, at most max_chunk and, when
  // block_left is non-zero, at most block_left. 0 when none is due.
  std::size_t next(uint64_t now_us, std::size_t block_left);
  // n samples from position() on were delivered.
  void sent(std::size_t n) { position_ += n; }
  // The index of the next sample to deliver.
  uint64_t position() const { return position_; }
  // When the block being filled is complete (block_left more samples), the
  // moment rounded up; forever (UINT64_MAX) when block_left is 0.
  uint64_t block_end_us(std::size_t block_left) const;
  // Samples due by now_us since the start.
  uint64_t due(uint64_t now_us) const;

 private:
  std::size_t max_chunk_;
  uint64_t max_behind_;
  uint64_t start_us_ = 0;
  uint64_t position_ = 0;
};

}  // namespace common
