// Pairs the microphone and aux inputs, which arrive on separate device
// callbacks, into steps of n mic samples with n stereo aux frames.
//
// Without an aux input every mic sample goes out at once with silent aux. With
// one, mic samples wait for their aux frames, but never more than max_wait
// samples: beyond that the oldest go out with silent aux, so a stalled aux
// input cannot hold the microphone back. Aux frames with no mic sample to pair
// are kept up to max_wait frames, the oldest dropped first.
// Not thread-safe: the caller serialises the pushes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace common {

class InputJoiner {
 public:
  using Deliver = std::function<void(const int16_t* mic, const int16_t* aux, std::size_t n)>;
  static constexpr std::size_t max_wait = 2048;
  static constexpr std::size_t step = 512;  // largest delivery

  explicit InputJoiner(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Whether an aux input is open. Turning it off sends the waiting mic samples.
  void set_aux_present(bool present);
  void push_mic(const int16_t* samples, std::size_t n);
  void push_aux(const int16_t* frames, std::size_t n);  // 2n values, left then right
  void clear();

  std::size_t mic_waiting() const { return mic_.size(); }
  std::size_t aux_waiting() const { return aux_.size() / 2; }

 private:
  void flush();
  void send(std::size_t n, bool with_aux);

  Deliver deliver_;
  bool aux_present_ = false;
  std::vector<int16_t> mic_;
  std::vector<int16_t> aux_;
  std::vector<int16_t> silence_ = std::vector<int16_t>(2 * step, 0);
};

}  // namespace common
