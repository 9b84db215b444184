// A mono signal at the capture rate for one input of the simulated sound card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"

namespace sources {

constexpr int sample_rate = machine::capture_rate;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Samples first .. first + n - 1 of the signal (sample 0 is the first one
  // captured). Reading in order is the fast path.
  virtual void render(uint64_t first, int16_t* out, std::size_t n) = 0;
};

// Saturating conversion of a fraction of full scale (-1..1) to a sample; NaN
// and infinities give 0.
int16_t to_sample(double fraction_of_full_scale);

// A source from its command-line text: a generator (tone:HZ[:AMP],
// square:HZ[:AMP], sweep:HZ1:HZ2:SECONDS[:AMP], noise[:AMP[:SEED]], silence,
// demo) or a sound file. nullptr with a one-line reason on error.
std::unique_ptr<AudioSource> make_source(const std::string& text, std::string& error);
// The text is a generator's (well formed or not), not a sound file's name.
bool names_generator(const std::string& text);

}  // namespace sources
