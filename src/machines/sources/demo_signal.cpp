/*
 * Synthesises a fixed loop by adding notes and drum hits into one floating-point buffer, then
 * scales the sum to a set peak and converts it to 16-bit samples. render_demo_loop walks the bars
 * in order, and add_bar places each bar's voices by sample offset. Pitched notes and kicks depend
 * on their arguments alone, while snares and hi-hats draw from one shared NoiseGenerator, so the
 * order of the calls decides which noise a hit gets. make_demo hands the finished samples to a
 * looping recording.
 */
#include "machines/sources/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machines/sources/generators.h"
#include "machines/sources/sound_file.h"

namespace sources {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr int beat = sample_rate / 2;  // 120 beats per minute
// At 22050 Hz a beat is 11025 samples, so this integer division gives 5512 and drops half a
// sample. Positions are counted from each bar's start, so the error stays below 4 samples and does
// not build up over the loop.
constexpr int eighth = beat / 2;
constexpr int bars = 8;
constexpr double peak_level = 0.4;  // of full scale, after mixing

// Equal temperament around note 69 = 440 Hz: note 57 is one octave lower, 440 * 2^-1 = 220 Hz. The
// 12.0 keeps the division fractional for notes between octaves.
double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A mix buffer that wraps at the loop's end, so notes ring across the seam.
class Mix {
 public:
  Mix() : values_(demo_loop_samples, 0.0) {}
  // k must not be negative: its remainder would be negative too, and the cast would make a huge
  // index of it.
  double& at(long k) { return values_[static_cast<std::size_t>(k % demo_loop_samples)]; }
  const std::vector<double>& values() const { return values_; }

 private:
  std::vector<double> values_;
};

// A pitched note: harmonics with the given weights, quick attack, exponential decay.
void add_note(Mix& mix, long start, double hz, double level, double decay_s, double length_s,
              std::initializer_list<double> harmonics) {
  const long length = static_cast<long>(length_s * sample_rate);
  // 110 samples, about 5 ms, used both for the rise at the start and for the fade at the end.
  const long attack = sample_rate / 200;
  // Each harmonic as a unit phasor turned by its step every sample; the decay
  // as a factor per sample.
  constexpr int most_harmonics = 8;
  double re[most_harmonics], im[most_harmonics], step_re[most_harmonics], step_im[most_harmonics];
  double weights[most_harmonics];
  int count = 0;
  for (double weight : harmonics) {
    if (count == most_harmonics) break;
    // count is still the zero-based index here, so the first weight goes to the fundamental and
    // the second to twice its frequency. A weight of 0.0 keeps its place in the list and silences
    // that harmonic.
    double step = two_pi * hz * (count + 1) / sample_rate;
    re[count] = 1.0;
    im[count] = 0.0;
    step_re[count] = std::cos(step);
    step_im[count] = std::sin(step);
    weights[count++] = weight;
  }
  // decay_s is a time constant: after that many seconds the level has fallen to 1/e.
  const double decay_per_sample = std::exp(-1.0 / (decay_s * sample_rate));
  double decay = 1.0;
  for (long i = 0; i < length; ++i) {
    double envelope = decay * std::min(1.0, static_cast<double>(i) / attack);
    // A note is usually cut off before its decay has died away; without this fade the jump to zero
    // would click.
    double release = std::min(1.0, static_cast<double>(length - i) / attack);
    double v = 0;
    for (int n = 0; n < count; ++n) {
      v += weights[n] * im[n];
      // Both new parts need the old re, so the new real part waits in r until im has been updated.
      double r = re[n] * step_re[n] - im[n] * step_im[n];
      im[n] = re[n] * step_im[n] + im[n] * step_re[n];
      re[n] = r;
    }
    mix.at(start + i) += level * envelope * release * v;
    decay *= decay_per_sample;
  }
}

void add_kick(Mix& mix, long start) {
  double phase = 0;
  for (long i = 0; i < sample_rate / 4; ++i) {
    double t = static_cast<double>(i) / sample_rate;
    double hz = 45.0 + 110.0 * std::exp(-t / 0.03);
    // The pitch falls from 155 Hz towards 45 Hz, so the phase is summed in cycles; multiplying the
    // current hz by t would give a different pitch curve.
    phase += hz / sample_rate;
    mix.at(start + i) += 0.6 * std::exp(-t / 0.12) * std::sin(two_pi * phase);
  }
}

void add_snare(Mix& mix, long start, NoiseGenerator& noise) {
  for (long i = 0; i < sample_rate / 5; ++i) {
    double t = static_cast<double>(i) / sample_rate;
    mix.at(start + i) += 0.45 * std::exp(-t / 0.06) * noise.next_fraction() +
                         0.3 * std::exp(-t / 0.05) * std::sin(two_pi * 190.0 * t);
  }
}

// High-passed noise: the difference of successive noise values.
void add_hihat(Mix& mix, long start, double decay_s, NoiseGenerator& noise) {
  double previous = 0;
  // Five time constants: by then the level is down to e^-5, under 1 percent.
  for (long i = 0; i < static_cast<long>(decay_s * 5 * sample_rate); ++i) {
    double t = static_cast<double>(i) / sample_rate;
    double n = noise.next_fraction();
    mix.at(start + i) += 0.12 * std::exp(-t / decay_s) * (n - previous);
    previous = n;
  }
}

struct Chord {
  int root;  // bass note
  int notes[3];
};
constexpr Chord progression[bars] = {
    {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
    {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {56, 59, 64}},
};

// Eighth-note melody, 0 = rest.
constexpr int melody[bars][8] = {
    {76, 0, 74, 72, 69, 0, 72, 0}, {72, 0, 69, 0, 65, 69, 72, 0}, {79, 0, 76, 0, 72, 74, 76, 0},
    {74, 0, 71, 0, 67, 0, 0, 0},   {81, 0, 79, 76, 74, 0, 76, 0}, {77, 76, 72, 0, 69, 0, 72, 74},
    {74, 0, 79, 0, 83, 81, 79, 0}, {76, 0, 0, 0, 68, 71, 76, 0},
};

// Bass per eighth: offsets from the root.
constexpr int bass_pattern[8] = {0, 0, 12, 0, 7, 0, 12, 7};

void add_bar(Mix& mix, int bar, NoiseGenerator& noise) {
  const long bar_start = static_cast<long>(bar) * 4 * beat;
  const Chord& chord = progression[bar];
  for (int e = 0; e < 8; ++e) {
    long at = bar_start + static_cast<long>(e) * eighth;
    add_note(mix, at, midi_hz(chord.root + bass_pattern[e]), 0.25, 0.15, 0.22,
             {1.0, 0.5, 0.33, 0.25, 0.2, 0.16});
    if (melody[bar][e] != 0)
      add_note(mix, at, midi_hz(melody[bar][e]), 0.22, 0.3, 0.45, {1.0, 0.0, 0.11, 0.0, 0.04});
    // The off-beat hats ring three times as long as those on the beat.
    add_hihat(mix, at, e % 2 == 1 ? 0.06 : 0.02, noise);
  }
  for (int b = 0; b < 4; ++b) {
    long at = bar_start + static_cast<long>(b) * beat;
    if (b % 2 == 0) add_kick(mix, at);
    if (b % 2 == 1) add_snare(mix, at, noise);
    // Chord stabs on the off-beats, a soft pad under the whole bar.
    for (int note : chord.notes) add_note(mix, at + eighth, midi_hz(note), 0.07, 0.2, 0.2, {1.0, 0.4, 0.2});
  }
  for (int note : chord.notes) add_note(mix, bar_start, midi_hz(note), 0.04, 1.2, 2.0, {1.0, 0.3});
  if (bar % 4 == 3) add_kick(mix, bar_start + 7L * eighth);
  // Four snares a sixteenth apart close the loop: s * eighth is multiplied before it is halved,
  // giving offsets 0, 2756, 5512 and 8268. The first falls on the snare already placed on the
  // fourth beat.
  if (bar == bars - 1)
    for (int s = 0; s < 4; ++s) add_snare(mix, bar_start + 3L * beat + s * eighth / 2, noise);
}

}  // namespace

std::vector<int16_t> render_demo_loop() {
  Mix mix;
  // The constant seed is what makes the drums come out the same on each run.
  NoiseGenerator noise(0x7031d);
  for (int bar = 0; bar < bars; ++bar) add_bar(mix, bar, noise);
  double peak = 0;
  for (double v : mix.values()) peak = std::max(peak, std::abs(v));
  // The gain can be known only after the whole mix is summed, since overlapping notes decide the
  // peak. An all-zero mix gets gain 0 instead of a division by zero.
  double gain = peak > 0 ? peak_level / peak : 0;
  std::vector<int16_t> samples(demo_loop_samples);
  std::transform(mix.values().begin(), mix.values().end(), samples.begin(),
                 [gain](double v) { return to_sample(gain * v); });
  return samples;
}

std::unique_ptr<AudioSource> make_demo() { return make_recording(render_demo_loop(), true); }

}  // namespace sources
