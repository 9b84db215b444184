// realfft with WebAssembly SIMD128: the AVX2 path's arithmetic four slots at
// a time (see realfft_avx2.cpp for the sums each butterfly forms).
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace analysis::fft_detail {

#if defined(__wasm_simd128__)

namespace {

using Lanes = LaneFactors<4>;

struct Tables {
  int points = 0;
  std::vector<TurnFactors> turns;  // per table pair
  // The last two stages (h = 2, 1) on blocks of 8 slots: per block, the
  // factors of each lane, and the lanes of block 0 in the negated group.
  std::vector<Lanes> small_s_r[2], small_minus_s_i[2];
  Lanes block_negate[2]{};
  std::vector<Lanes> split;  // four factor lanes per column pair
};

Tables tables;

// Lane l of a block of 8 slots at stage h = 2 belongs to group 2j + [0, 0, 1, 1][l],
// at h = 1 to group 4j + [0, 2, 1, 3][l].
constexpr int groups_per_block[2] = {2, 4};
constexpr int lane_group[2][4] = {{0, 0, 1, 1}, {0, 2, 1, 3}};
constexpr int rev2[4] = {0, 2, 1, 3};

inline v128_t load(const int16_t* p) { return wasm_v128_load(p); }
inline v128_t load(const Lanes& lanes) { return wasm_v128_load(lanes.data()); }
inline void store(int16_t* p, v128_t v) { wasm_v128_store(p, v); }
inline v128_t splat(uint32_t v) { return wasm_i32x4_splat(int32_t(v)); }

// The low halves of lo's lanes and the high halves of hi's.
inline v128_t halves(v128_t lo, v128_t hi) { return wasm_i16x8_shuffle(lo, hi, 0, 9, 2, 11, 4, 13, 6, 15); }

template <bool masked>
inline void butterflies(v128_t& a, v128_t& b, v128_t for_s_r, v128_t for_minus_s_i, v128_t negate) {
  const v128_t round = wasm_i32x4_splat(0x7FFF);
  const v128_t minus_re_shifted = wasm_i32x4_dot_i16x8(a, wasm_i32x4_splat(0x8000));
  const v128_t s_r = wasm_i32x4_dot_i16x8(b, for_s_r);
  v128_t minus_s_i = wasm_i32x4_dot_i16x8(b, for_minus_s_i);
  if (masked) minus_s_i = wasm_i32x4_sub(wasm_v128_xor(minus_s_i, negate), negate);
  const v128_t im_shifted = wasm_v128_and(wasm_i32x4_shr(a, 1), wasm_i32x4_splat(int32_t(0xFFFF8000u)));
  const v128_t new_b_re = wasm_i32x4_sub(s_r, minus_re_shifted);
  const v128_t new_a_re = wasm_i32x4_sub(wasm_i32x4_sub(round, minus_re_shifted), s_r);
  const v128_t new_b_im = wasm_i32x4_add(wasm_i32x4_add(im_shifted, round), minus_s_i);
  const v128_t new_a_im = wasm_i32x4_sub(im_shifted, minus_s_i);
  b = halves(wasm_u32x4_shr(new_b_re, 16), new_b_im);
  a = halves(wasm_u32x4_shr(new_a_re, 16), new_a_im);
}

// Stages h and h / 2 (h >= 8) on group g of stage h, as in the AVX2 path.
template <bool outer_masked, bool inner_masked>
inline void two_stage_group(int16_t* group, int h, int g) {
  const Tables& t = tables;
  const v128_t all = wasm_i32x4_splat(-1);
  const v128_t outer_s_r = splat(t.turns[g].s_r), outer_minus_s_i = splat(t.turns[g].minus_s_i);
  const v128_t first_s_r = splat(t.turns[2 * g].s_r), first_minus_s_i = splat(t.turns[2 * g].minus_s_i);
  const v128_t second_s_r = splat(t.turns[2 * g + 1].s_r),
               second_minus_s_i = splat(t.turns[2 * g + 1].minus_s_i);
  const int quarter = h;  // h / 2 slots, in 16-bit elements
  for (int i = 0; i < quarter; i += 8) {
    int16_t* p = group + i;
    v128_t v0 = load(p), v1 = load(p + quarter), v2 = load(p + 2 * quarter), v3 = load(p + 3 * quarter);
    butterflies<outer_masked>(v0, v2, outer_s_r, outer_minus_s_i, all);
    butterflies<outer_masked>(v1, v3, outer_s_r, outer_minus_s_i, all);
    butterflies<false>(v0, v1, first_s_r, first_minus_s_i, all);
    butterflies<inner_masked>(v2, v3, second_s_r, second_minus_s_i, all);
    store(p, v0);
    store(p + quarter, v1);
    store(p + 2 * quarter, v2);
    store(p + 3 * quarter, v3);
  }
}

void two_stages(int16_t* data, int h) {
  for (int g = 0; g < tables.points / (2 * h); ++g) {
    int16_t* group = data + 4 * h * g;
    if (g == 0) {
      two_stage_group<false, true>(group, h, g);
    } else if (g == 1) {
      two_stage_group<true, false>(group, h, g);
    } else {
      two_stage_group<false, false>(group, h, g);
    }
  }
}

// One stage of half-size h >= 4 alone.
void wide_stage(int16_t* data, int h) {
  const v128_t all = wasm_i32x4_splat(-1);
  for (int g = 0; g < tables.points / (2 * h); ++g) {
    int16_t* a = data + 4 * h * g;
    int16_t* b = a + 2 * h;
    const v128_t for_s_r = splat(tables.turns[g].s_r), for_minus_s_i = splat(tables.turns[g].minus_s_i);
    for (int i = 0; i < 2 * h; i += 8) {
      v128_t va = load(a + i), vb = load(b + i);
      if (g == negated_pair) {
        butterflies<true>(va, vb, for_s_r, for_minus_s_i, all);
      } else {
        butterflies<false>(va, vb, for_s_r, for_minus_s_i, all);
      }
      store(a + i, va);
      store(b + i, vb);
    }
  }
}

// The last two stages (h = 2, 1) on block j of 8 slots.
template <bool masked>
inline void last_stages(int16_t* block, int j) {
  const Tables& t = tables;
  v128_t v0 = load(block), v1 = load(block + 8);
  v128_t a = wasm_i32x4_shuffle(v0, v1, 0, 1, 4, 5);
  v128_t b = wasm_i32x4_shuffle(v0, v1, 2, 3, 6, 7);
  butterflies<masked>(a, b, load(t.small_s_r[0][j]), load(t.small_minus_s_i[0][j]), load(t.block_negate[0]));
  // a holds slots 0, 1, 4, 5 and b slots 2, 3, 6, 7: pair them for h = 1.
  v0 = wasm_i32x4_shuffle(a, b, 0, 2, 4, 6);
  v1 = wasm_i32x4_shuffle(a, b, 1, 3, 5, 7);
  butterflies<masked>(v0, v1, load(t.small_s_r[1][j]), load(t.small_minus_s_i[1][j]),
                      load(t.block_negate[1]));
  store(block, wasm_i32x4_shuffle(v0, v1, 0, 4, 2, 6));
  store(block + 8, wasm_i32x4_shuffle(v0, v1, 1, 5, 3, 7));
}

// Split pairs lane by lane, as split_lanes of the AVX2 path.
inline void split_lanes(v128_t& a, v128_t& b, const Lanes* w) {
  const v128_t x =
      wasm_i32x4_sub(wasm_i32x4_add(wasm_i32x4_dot_i16x8(a, load(w[0])), wasm_i32x4_dot_i16x8(b, load(w[1]))),
                     wasm_i32x4_dot_i16x8(b, wasm_i32x4_splat(0x8000)));
  const v128_t y =
      wasm_i32x4_add(wasm_i32x4_add(wasm_i32x4_dot_i16x8(a, load(w[2])), wasm_i32x4_dot_i16x8(b, load(w[3]))),
                     wasm_i32x4_dot_i16x8(b, wasm_i32x4_splat(int32_t(0x80000000u))));
  const v128_t new_a = halves(wasm_u32x4_shr(x, 16), y);
  const v128_t t1 = wasm_i16x8_sub(wasm_u32x4_shr(x, 15), wasm_i16x8_add(a, b));
  const v128_t hi_minus = wasm_i16x8_sub(a, b);
  b = wasm_i16x8_sub(new_a, halves(t1, hi_minus));
  a = new_a;
}

// Columns c and C - c of the arrangement k = c + C r (C = P/4, r = 0 .. 3):
// lane m of the 4-slot block at BitReversed[c] holds Z[c + C rev2(m)], its
// partner is lane 3 - m of column C - c, and the even lanes have the smaller k.
inline void split_columns(int16_t* data, int c, int pair) {
  const int columns = tables.points / 4;
  int16_t* px = data + BitReversed[c];
  int16_t* py = data + BitReversed[columns - c];
  const v128_t x = load(px);
  const v128_t y = wasm_i32x4_shuffle(load(py), load(py), 3, 2, 1, 0);
  v128_t a = wasm_i32x4_shuffle(x, y, 0, 5, 2, 7);
  v128_t b = wasm_i32x4_shuffle(y, x, 0, 5, 2, 7);
  split_lanes(a, b, &tables.split[4 * pair]);
  store(px, wasm_i32x4_shuffle(a, b, 0, 5, 2, 7));
  const v128_t new_y = wasm_i32x4_shuffle(b, a, 0, 5, 2, 7);
  store(py, wasm_i32x4_shuffle(new_y, new_y, 3, 2, 1, 0));
}

void transform(int16_t* data) {
  const int points = tables.points;
  wide_stages(
      points, 4, [data](int h) { wide_stage(data, h); }, [data](int h) { two_stages(data, h); });
  last_stages<true>(data, 0);
  for (int j = 1; j < points / 8; ++j) last_stages<false>(data + 16 * j, j);

  // Split: columns 0 and C/2 pair within themselves and go scalar.
  const int columns = points / 4;
  split_pair(data, columns);
  split_pair(data, columns / 2);
  split_pair(data, columns / 2 + columns);
  note_last_split_pair(data);
  for (int c = 1; c < columns / 2; ++c) split_columns(data, c, c - 1);
  finish_dc(data);
}

bool fill_tables() {
  static_assert(negated_pair == 1, "the masks below are laid out for group 1");
  Tables t;
  if (!turn_factors(t.turns)) return false;
  t.points = Points;
  for (int s = 0; s < 2; ++s)
    lane_turns(t.turns, t.points / 8, groups_per_block[s], lane_group[s], t.small_s_r[s],
               t.small_minus_s_i[s], t.block_negate[s]);
  if (!split_column_factors(t.split, rev2)) return false;
  tables = std::move(t);
  return true;
}

}  // namespace

bool simd128_prepare() { return fill_tables(); }

void realfft_simd128(int16_t* data) { transform(data); }

#else

bool simd128_prepare() { return false; }
void realfft_simd128(int16_t*) {}

#endif

}  // namespace analysis::fft_detail
