// The block every benchmark transforms: a few tones and noise at about half
// of full scale, the same for every FFT measured.
#pragma once

#include <array>
#include <cstdint>

#include "core/fixed_settings.h"

namespace bench {

using Samples = std::array<int16_t, core::fftlen>;

// Recorded samples, before windowing.
const Samples& recorded_block();
// The same samples through the Hanning window: what the transform is given.
const Samples& windowed_block();

// FFT tables, window and column tables set up as at start-up (once).
void prepare_analysis();

}  // namespace bench
