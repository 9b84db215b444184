// What the vector paths of realfft share with the scalar one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/fft.h"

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

template <std::size_t lanes>
using LaneFactors = std::array<uint32_t, lanes>;

// The turns of a stage worked on shuffled blocks: lane l of block j turns by
// pair groups_per_block * j + lane_group[l]; negate gets all ones in the
// lanes of block 0 in the negated group.
template <std::size_t lanes>
void lane_turns(const std::vector<TurnFactors>& turns, int blocks, int groups_per_block,
                const int* lane_group, std::vector<LaneFactors<lanes>>& s_r,
                std::vector<LaneFactors<lanes>>& minus_s_i, LaneFactors<lanes>& negate) {
  for (int j = 0; j < blocks; ++j) {
    LaneFactors<lanes> r{}, i{};
    for (std::size_t l = 0; l < lanes; ++l) {
      const int g = groups_per_block * j + lane_group[l];
      r[l] = turns[g].s_r;
      i[l] = turns[g].minus_s_i;
      if (g == negated_pair) negate[l] = 0xFFFFFFFFu;
    }
    s_r.push_back(r);
    minus_s_i.push_back(i);
  }
}

// The split step on vectors of `lanes` slots arranges k = c + C rev(m)
// (C = P / lanes, rev over log2(lanes) bits): lane m of column c holds Z[k],
// and its partner Z[P - k] is lane lanes - 1 - m of column C - c. Factors of
// the column pairs c = 1 .. C/2 - 1, four per pair (as split_factors), each
// for the smaller k of its lane: k for even m, P - k for odd m.
template <std::size_t lanes>
bool split_column_factors(std::vector<LaneFactors<lanes>>& out, const int* rev) {
  const int points = Points;
  const int columns = points / int(lanes);
  out.assign(4 * (columns / 2 - 1), LaneFactors<lanes>{});
  uint32_t w[4];
  for (int c = 1; c < columns / 2; ++c) {
    for (std::size_t m = 0; m < lanes; ++m) {
      const int k = c + columns * rev[m];
      if (!split_factors(m % 2 == 0 ? k : points - k, w)) return false;
      for (int q = 0; q < 4; ++q) out[4 * (c - 1) + q][m] = w[q];
    }
  }
  return true;
}

// Runs the complex stages h = P/2 .. lowest: the first alone (one(h)) when
// their number is odd, the rest two at a time (two(h) runs h and h / 2).
template <typename One, typename Two>
void wide_stages(int points, int lowest, One one, Two two) {
  int h = points / 2;
  int count = 0;
  for (int w = h; w >= lowest; w >>= 1) ++count;
  if (count % 2 == 1) {
    one(h);
    h >>= 1;
  }
  for (; h >= lowest; h >>= 2) two(h);
}

// Each vector path: whether the processor has it, building its tables from
// SinTable (false when it cannot serve them), and the transform itself.
bool avx2_supported();
bool avx2_prepare();
void realfft_avx2(int16_t* data);

bool sse2_prepare();
void realfft_sse2(int16_t* data);

bool simd128_prepare();
void realfft_simd128(int16_t* data);

}  // namespace analysis::fft_detail

namespace analysis {

// Builds the vector paths' tables for the current SinTable and selects the
// path realfft takes; InitializeFFT calls it last.
void prepare_fft_paths();

}  // namespace analysis
