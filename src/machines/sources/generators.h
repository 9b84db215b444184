// Generated test signals; every one is a pure function of the sample index.
#pragma once

#include <cstdint>
#include <memory>

#include "machines/sources/audio_source.h"

namespace sources {

std::unique_ptr<AudioSource> make_silence();
std::unique_ptr<AudioSource> make_tone(double hz, double amp);
std::unique_ptr<AudioSource> make_square(double hz, double amp);
// Logarithmic sweep from hz1 to hz2 over `seconds`, then again from hz1.
std::unique_ptr<AudioSource> make_sweep(double hz1, double hz2, double seconds, double amp);
// White noise, uniform in -amp..amp, from a fixed generator seeded with `seed`.
std::unique_ptr<AudioSource> make_noise(double amp, uint64_t seed);

// The noise generator (splitmix64): deterministic on every platform.
class NoiseGenerator {
 public:
  explicit NoiseGenerator(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // Uniform in -1 .. 1.
  double next_fraction();
  // As if next() had been called n times.
  void skip(uint64_t n) { state_ += n * increment; }

 private:
  static constexpr uint64_t increment = 0x9E3779B97F4A7C15ull;
  uint64_t state_;
};

}  // namespace sources
