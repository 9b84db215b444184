// Settings fixed for the whole run.
#pragma once

#include <cstdint>

namespace core {
constexpr int16_t fftlen = 512;        // block and FFT length
constexpr int32_t SampleRate = 22050;  // samples per second
constexpr int32_t ref_freq = 1000;     // Hz where the +3 dB/octave tilt is 0 dB
}  // namespace core
