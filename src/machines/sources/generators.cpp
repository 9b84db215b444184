/*
 * Holds the synthetic sources and the noise generator behind one of them. Each render works from
 * the absolute sample index and changes no member, so blocks may be asked for in any order or size
 * and still agree. All but Silence compute a fraction of full scale and pass it through to_sample.
 */
#include "machines/sources/generators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sources {

// Full scale is 32767, so 1.0 and -1.0 give 32767 and -32767, and larger values saturate. NaN has
// to be caught first, because clamp would not remove it and its conversion to an integer is
// undefined.
int16_t to_sample(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  double scaled = std::nearbyint(fraction * 32767.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

uint64_t NoiseGenerator::next() {
  // The state moves by a constant per call and z is never fed back into it. That is what lets
  // skip(n) jump ahead with one multiplication.
  uint64_t z = (state_ += increment);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double NoiseGenerator::next_fraction() {
  // The upper 32 bits are read as a signed number and divided by 2^31: 0x80000000 gives -1.0,
  // 0x40000000 gives 0.5, and 1.0 itself is not reached.
  return static_cast<double>(static_cast<int32_t>(next() >> 32)) / 2147483648.0;
}

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Fraction of a cycle (0..1) of a constant frequency at sample k.
double cycle_position(double hz, uint64_t k) {
  double cycles = hz * static_cast<double>(k) / sample_rate;
  return cycles - std::floor(cycles);
}

class Silence : public AudioSource {
 public:
  void render(uint64_t, int16_t* out, std::size_t n) override { std::fill(out, out + n, int16_t{0}); }
};

class Tone : public AudioSource {
 public:
  Tone(double hz, double amp, bool square) : hz_(hz), amp_(amp), square_(square) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) {
      double pos = cycle_position(hz_, first + i);
      double s = square_ ? (pos < 0.5 ? 1.0 : -1.0) : std::sin(two_pi * pos);
      out[i] = to_sample(amp_ * s);
    }
  }

 private:
  double hz_, amp_;
  bool square_;
};

class Sweep : public AudioSource {
 public:
  Sweep(double hz1, double hz2, double seconds, double amp)
      : hz1_(hz1),
        hz2_(hz2),
        amp_(amp),
        period_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(seconds * sample_rate)))) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    double span = static_cast<double>(period_) / sample_rate;
    double ratio = hz2_ / hz1_;
    // With equal frequencies the logarithm is 0 and the closed form below would divide by it, so
    // that case uses hz1 * t. From 100 to 1000 Hz over 1 s, the half-way point is 100 / 2.3026 *
    // (3.1623 - 1) = 93.9 cycles.
    double log_ratio = std::log(ratio);
    for (std::size_t i = 0; i < n; ++i) {
      double t = static_cast<double>((first + i) % period_) / sample_rate;
      // Cycles since the sweep began: the integral of hz1 * ratio^(t / span).
      double cycles = std::abs(log_ratio) < 1e-12
                          ? hz1_ * t
                          : hz1_ * span / log_ratio * (std::pow(ratio, t / span) - 1.0);
      out[i] = to_sample(amp_ * std::sin(two_pi * (cycles - std::floor(cycles))));
    }
  }

 private:
  double hz1_, hz2_, amp_;
  // Length of one sweep in samples, at least 1 because render takes the index modulo it.
  uint64_t period_;
};

class Noise : public AudioSource {
 public:
  Noise(double amp, uint64_t seed) : amp_(amp), seed_(seed) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    NoiseGenerator generator(seed_);
    // One sample uses one draw, so skipping `first` draws lands on the value belonging to sample
    // `first`.
    generator.skip(first);
    for (std::size_t i = 0; i < n; ++i) out[i] = to_sample(amp_ * generator.next_fraction());
  }

 private:
  double amp_;
  uint64_t seed_;
};

}  // namespace

std::unique_ptr<AudioSource> make_silence() { return std::make_unique<Silence>(); }
std::unique_ptr<AudioSource> make_tone(double hz, double amp) {
  return std::make_unique<Tone>(hz, amp, false);
}
std::unique_ptr<AudioSource> make_square(double hz, double amp) {
  return std::make_unique<Tone>(hz, amp, true);
}
std::unique_ptr<AudioSource> make_sweep(double hz1, double hz2, double seconds, double amp) {
  return std::make_unique<Sweep>(hz1, hz2, seconds, amp);
}
std::unique_ptr<AudioSource> make_noise(double amp, uint64_t seed) {
  return std::make_unique<Noise>(amp, seed);
}

}  // namespace sources
