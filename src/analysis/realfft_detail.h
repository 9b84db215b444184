// What the vector paths of realfft share with the scalar one.
#pragma once

#include <cstdint>
#include <vector>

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

// Madd factors, the vector paths' form of the tables: two 16-bit factors in
// one 32-bit lane, lo multiplying re and hi multiplying im.
inline uint32_t factor_pair(int lo, int hi) {
  return uint32_t(uint16_t(int16_t(lo))) | (uint32_t(uint16_t(int16_t(hi))) << 16);
}

// The turn of a butterfly group by table pair g: factors of s_r = re cs + im sn
// and of -s_i = im cs - re sn (t_r = s_r >> 15, t_i = s_i >> 15). For pair
// negated_pair, (-32768, 0), -sn does not fit 16 bits: its factors give s_i
// and the butterflies negate the lanes of that group.
struct TurnFactors {
  uint32_t s_r;
  uint32_t minus_s_i;
};
constexpr int negated_pair = 1;

// The turns of the P/2 pairs the complex stages use; false when the tables
// are not of the kind these factors serve.
bool turn_factors(std::vector<TurnFactors>& turns);

// The split step's factors for pair k: (sn + 32768, -cs) on A and (-sn, -cs)
// on B for x = s1 + (HRplus << 15); (cs, sn + 32768) on A and (-cs, sn) on B
// for y = s2 + (HIminus << 15). False where one does not fit 16 bits.
bool split_factors(int k, uint32_t factors[4]);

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
