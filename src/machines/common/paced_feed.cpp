/*
 * Compares the samples due by the clock with position_; the caller delivers what next() allows and
 * reports it through sent(), without which the same samples are offered again.
 */
#include "machines/common/paced_feed.h"

#include <algorithm>

#include "machine/machine.h"

namespace common {

PacedFeed::PacedFeed(std::size_t max_chunk, uint64_t max_behind)
    : max_chunk_(max_chunk), max_behind_(max_behind) {}

void PacedFeed::start(uint64_t now_us) {
  start_us_ = now_us;
  position_ = 0;
}

uint64_t PacedFeed::due(uint64_t now_us) const {
  if (now_us <= start_us_) return 0;
  return (now_us - start_us_) * machine::capture_rate / 1'000'000;
}

std::size_t PacedFeed::next(uint64_t now_us, std::size_t block_left) {
  uint64_t due_now = due(now_us);
  if (due_now <= position_) return 0;
  // With 20000 due, position 5000 and a limit of 11025, position jumps to 8975, so read position()
  // after this call.
  if (due_now - position_ > max_behind_) position_ = due_now - max_behind_;
  uint64_t n = std::min<uint64_t>(due_now - position_, max_chunk_);
  if (block_left > 0) n = std::min<uint64_t>(n, block_left);
  return static_cast<std::size_t>(n);
}

uint64_t PacedFeed::block_end_us(std::size_t block_left) const {
  if (block_left == 0) return machine::forever;
  uint64_t samples = position_ + block_left;
  // Rounding up ensures due() already counts the block's last sample at that moment.
  return start_us_ + (samples * 1'000'000 + machine::capture_rate - 1) / machine::capture_rate;
}

}  // namespace common
