// What the vector paths of realfft share with the scalar one.
#pragma once

#include <cstdint>

namespace analysis::fft_detail {

// Low 16 bits of a 32-bit result (modulo 2^16, as the 16-bit stores keep).
inline int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

// Pair k of the split step, scalar.
void split_pair(int16_t* data, int k);

// Sets the split step's running positions and working values to those its
// last pair leaves behind, as the scalar split does; called before a vector
// split changes the data.
void note_last_split_pair(const int16_t* data);

// The DC entry after the split.
inline void finish_dc(int16_t* data) {
  data[0] = low16(data[0] + data[1]);
  data[1] = 0;
}

// Each vector path: whether the processor has it, building its tables from
// SinTable (false when it cannot serve them), and the transform itself.
bool avx2_supported();
bool avx2_prepare();
void realfft_avx2(int16_t* data);

bool simd128_prepare();
void realfft_simd128(int16_t* data);

}  // namespace analysis::fft_detail

namespace analysis {

// Builds the vector paths' tables for the current SinTable and selects the
// path realfft takes; InitializeFFT calls it last.
void prepare_fft_paths();

}  // namespace analysis
