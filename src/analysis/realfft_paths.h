// The ways realfft can run: plain scalar butterflies, or vector butterflies
// of one of the processor's instruction sets. Every path gives the same bits.
#pragma once

#include <cstdint>

namespace analysis {

enum class FftPath { scalar, sse2, avx2, simd128 };

const char* fft_path_name(FftPath path);

// Built into this program, supported by this processor and usable with the
// tables InitializeFFT made.
bool fft_path_available(FftPath path);

// The path realfft takes. InitializeFFT picks the fastest available one, or
// the one named by TORMELD_FFT_PATH (scalar, sse2, avx2, simd128) when that
// is available.
FftPath fft_path();

// Makes realfft take the path; false, and no change, when it is not available.
bool select_fft_path(FftPath path);

// The real FFT with plain scalar butterflies only, whatever path is selected.
void realfft_scalar(int16_t* data);

}  // namespace analysis
