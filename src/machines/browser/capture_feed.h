// The page's samples on their way to the card (the microphone, and the Aux
// source as left, right pairs, in step with it): converted to the
// machine's rate where the browser captures at another, held here and handed
// over up to the end of the block being filled. The card completes blocks only
// inside a delivery, so samples beyond a block's end wait here for the next
// block instead of filling the card's ring: a page message that completes two
// blocks completes both, one wait apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "machines/browser/rate_converter.h"

namespace browser {

class CaptureFeed {
 public:
  static constexpr double machine_rate = machine::capture_rate;
  // Held at most while no block is queued; older samples then go to the card's ring.
  static constexpr std::size_t hold_limit = 4096;
  static constexpr std::size_t chunk_samples = 2048;

  explicit CaptureFeed(double capture_rate = machine_rate);

  double capture_rate() const { return capture_rate_; }
  // n microphone samples and n aux frames (2n values, left then right; nullptr:
  // silence) at the capture rate.
  void add(const int16_t* mic, const int16_t* aux, std::size_t n);
  void add(const int16_t* mic, std::size_t n) { add(mic, nullptr, n); }
  // n samples of silence at the machine's rate (after the audio stopped coming).
  void add_silence(std::size_t n);
  // Delivers what the sink's blocks ask for while *sink is set (a delivery
  // may close capture). True when anything was delivered.
  bool feed(machine::AudioSink* const& sink);
  // Capture-rate samples still to come before the block being filled is
  // complete, given that it misses `missing` samples (0: none asked for).
  std::size_t capture_samples_for(std::size_t missing) const;
  std::size_t held() const { return held_.size() - taken_; }
  void clear();

 private:
  double capture_rate_;
  // Microphone, aux left, aux right.
  std::optional<RateConverter> converter_[3];
  std::vector<int16_t> held_;      // at the machine's rate; held_[taken_] is the oldest
  std::vector<int16_t> held_aux_;  // two values a sample, in step with held_
  std::size_t taken_ = 0;
  std::vector<int16_t> split_, converted_[2];
};

}  // namespace browser
