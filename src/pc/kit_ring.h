// The kit's sample ring: holds captured samples while no block is queued.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::kit {

template <std::size_t Capacity>
class SampleRing {
 public:
  static constexpr std::size_t capacity = Capacity;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == Capacity; }

  // False (and nothing stored) when the ring is full.
  bool push(int16_t sample) {
    if (full()) return false;
    samples_[(head_ + count_) % Capacity] = sample;
    ++count_;
    return true;
  }

  // Moves up to n of the oldest samples to out; returns how many.
  std::size_t pop(int16_t* out, std::size_t n) {
    std::size_t taken = 0;
    while (taken < n && count_ > 0) {
      out[taken++] = samples_[head_];
      head_ = (head_ + 1) % Capacity;
      --count_;
    }
    return taken;
  }

  void clear() { head_ = count_ = 0; }

 private:
  std::array<int16_t, Capacity> samples_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace pc::kit
