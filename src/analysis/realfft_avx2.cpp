// realfft with AVX2: eight butterflies at a time, one complex slot (re, im)
// per 32-bit lane, madd forming re * x + im * y exactly at 32 bits. The file
// is compiled for the baseline processor; only the functions marked
// TORMELD_AVX2 use the instructions, and realfft calls them only once the
// processor has been seen to have them.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TORMELD_HAVE_AVX2_PATH 1
#include <immintrin.h>
#define TORMELD_AVX2 __attribute__((target("avx2")))
#endif

namespace analysis::fft_detail {

#if defined(TORMELD_HAVE_AVX2_PATH)

namespace {

using Lanes = LaneFactors<8>;

// The three last stages (h = 4, 2, 1) work on blocks of 16 slots after a
// shuffle; lane l of block j then belongs to group groups_per_block * j + lane_group[l].
constexpr int small_stages = 3;
constexpr int groups_per_block[small_stages] = {2, 4, 8};
constexpr int lane_group[small_stages][8] = {
    {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 2, 2, 1, 1, 3, 3}, {0, 1, 4, 5, 2, 3, 6, 7}};

struct Tables {
  int points = 0;
  std::vector<TurnFactors> turns;  // per table pair
  std::vector<Lanes> small_s_r[small_stages], small_minus_s_i[small_stages];
  // Lanes of group 1 in blocks 0 and 1, for h = 8, 4, 2, 1.
  Lanes block_negate[2][small_stages + 1]{};
  // Split step: four factor lanes (see split_factors) per column pair, and
  // for the seven pairs of columns 0 and C/2 their positions and factors.
  std::vector<Lanes> split;
  int rest_a[7]{}, rest_b[7]{};
  Lanes split_rest[4]{};
};

Tables tables;
static_assert(negated_pair == 1, "the masks below are laid out for group 1");

constexpr int rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TORMELD_AVX2 inline __m256i load(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TORMELD_AVX2 inline __m256i load(const Lanes& lanes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.data()));
}
TORMELD_AVX2 inline void store(int16_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Eight butterflies A' = (A + B W) / 2, B' = (A - B W) / 2; lanes set in
// negate have s_i from their factors rather than -s_i. With
// t_r = s_r >> 15 and t_i = s_i >> 15, each new part is bits 16-31 of one
// 32-bit sum: B.re = (re + t_r) >> 1 of (re << 15) + s_r, A.re =
// B.re - t_r = (re - t_r) >> 1 of (re << 15) - s_r + 0x7FFF, B.im =
// (im - t_i) >> 1 of (im << 15) - s_i + 0x7FFF and A.im = (im + t_i) >> 1
// of (im << 15) + s_i.
template <bool masked>
TORMELD_AVX2 inline void butterflies(__m256i& a, __m256i& b, __m256i for_s_r, __m256i for_minus_s_i,
                                     __m256i negate) {
  const __m256i round = _mm256_set1_epi32(0x7FFF);
  const __m256i minus_re_shifted = _mm256_madd_epi16(a, _mm256_set1_epi32(0x8000));
  const __m256i s_r = _mm256_madd_epi16(b, for_s_r);
  __m256i minus_s_i = _mm256_madd_epi16(b, for_minus_s_i);
  if (masked) minus_s_i = _mm256_sub_epi32(_mm256_xor_si256(minus_s_i, negate), negate);
  const __m256i im_shifted =
      _mm256_and_si256(_mm256_srai_epi32(a, 1), _mm256_set1_epi32(int32_t(0xFFFF8000u)));
  const __m256i new_b_re = _mm256_sub_epi32(s_r, minus_re_shifted);
  const __m256i new_a_re = _mm256_sub_epi32(_mm256_sub_epi32(round, minus_re_shifted), s_r);
  const __m256i new_b_im = _mm256_add_epi32(_mm256_add_epi32(im_shifted, round), minus_s_i);
  const __m256i new_a_im = _mm256_sub_epi32(im_shifted, minus_s_i);
  b = _mm256_blend_epi16(_mm256_srli_epi32(new_b_re, 16), new_b_im, 0xAA);
  a = _mm256_blend_epi16(_mm256_srli_epi32(new_a_re, 16), new_a_im, 0xAA);
}

// One stage of half-size h >= 8: each group turns by one broadcast pair.
TORMELD_AVX2 void wide_stage(int16_t* data, int h) {
  const Tables& t = tables;
  const int groups = t.points / (2 * h);
  const __m256i all = _mm256_set1_epi32(-1);
  for (int g = 0; g < groups; ++g) {
    int16_t* a = data + 4 * h * g;
    int16_t* b = a + 2 * h;
    const __m256i for_s_r = _mm256_set1_epi32(int32_t(t.turns[g].s_r));
    const __m256i for_minus_s_i = _mm256_set1_epi32(int32_t(t.turns[g].minus_s_i));
    for (int i = 0; i < 2 * h; i += 16) {
      __m256i va = load(a + i);
      __m256i vb = load(b + i);
      if (g == 1) {
        butterflies<true>(va, vb, for_s_r, for_minus_s_i, all);
      } else {
        butterflies<false>(va, vb, for_s_r, for_minus_s_i, all);
      }
      store(a + i, va);
      store(b + i, vb);
    }
  }
}

// Two stages at once, h and h / 2 (h >= 16), on group g of stage h: four
// vectors a quarter of the group apart, loaded and stored once. Stage h
// turns them by pair g, stage h / 2 by pairs 2g and 2g + 1.
template <bool outer_masked, bool inner_masked>
TORMELD_AVX2 inline void two_stage_group(int16_t* group, int h, int g) {
  const Tables& t = tables;
  const __m256i all = _mm256_set1_epi32(-1);
  const __m256i outer_s_r = _mm256_set1_epi32(int32_t(t.turns[g].s_r));
  const __m256i outer_minus_s_i = _mm256_set1_epi32(int32_t(t.turns[g].minus_s_i));
  const __m256i first_s_r = _mm256_set1_epi32(int32_t(t.turns[2 * g].s_r));
  const __m256i first_minus_s_i = _mm256_set1_epi32(int32_t(t.turns[2 * g].minus_s_i));
  const __m256i second_s_r = _mm256_set1_epi32(int32_t(t.turns[2 * g + 1].s_r));
  const __m256i second_minus_s_i = _mm256_set1_epi32(int32_t(t.turns[2 * g + 1].minus_s_i));
  const int quarter = h;  // h / 2 slots, in 16-bit elements
  for (int i = 0; i < quarter; i += 16) {
    int16_t* p = group + i;
    __m256i v0 = load(p);
    __m256i v1 = load(p + quarter);
    __m256i v2 = load(p + 2 * quarter);
    __m256i v3 = load(p + 3 * quarter);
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

// Stages h and h / 2; group 1 is negated in stage h (g = 1) and in stage
// h / 2 (the second half of g = 0).
TORMELD_AVX2 void two_stages(int16_t* data, int h) {
  const int groups = tables.points / (2 * h);
  for (int g = 0; g < groups; ++g) {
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

// The last four stages (h = 8, 4, 2, 1) on blocks j and j + 1 of 16 slots
// each, kept in registers throughout; the two blocks side by side give the
// processor two independent chains. Masked for blocks 0 and 1, which hold
// group 1.
template <bool masked>
TORMELD_AVX2 inline void last_stages(int16_t* blocks, int j) {
  const Tables& t = tables;
  __m256i v0[2], v1[2], a[2], b[2];
  for (int q = 0; q < 2; ++q) {
    v0[q] = load(blocks + 32 * q);
    v1[q] = load(blocks + 32 * q + 16);
  }
  // h = 8: v0 is A, v1 is B, group j + q.
  for (int q = 0; q < 2; ++q)
    butterflies<masked>(v0[q], v1[q], _mm256_set1_epi32(int32_t(t.turns[j + q].s_r)),
                        _mm256_set1_epi32(int32_t(t.turns[j + q].minus_s_i)), load(t.block_negate[q][0]));
  // h = 4: the 128-bit halves.
  for (int q = 0; q < 2; ++q) {
    a[q] = _mm256_permute2x128_si256(v0[q], v1[q], 0x20);
    b[q] = _mm256_permute2x128_si256(v0[q], v1[q], 0x31);
    butterflies<masked>(a[q], b[q], load(t.small_s_r[0][j + q]), load(t.small_minus_s_i[0][j + q]),
                        load(t.block_negate[q][1]));
  }
  // h = 2: 64-bit pairs of slots.
  for (int q = 0; q < 2; ++q) {
    v0[q] = _mm256_permute2x128_si256(a[q], b[q], 0x20);
    v1[q] = _mm256_permute2x128_si256(a[q], b[q], 0x31);
    a[q] = _mm256_unpacklo_epi64(v0[q], v1[q]);
    b[q] = _mm256_unpackhi_epi64(v0[q], v1[q]);
    butterflies<masked>(a[q], b[q], load(t.small_s_r[1][j + q]), load(t.small_minus_s_i[1][j + q]),
                        load(t.block_negate[q][2]));
  }
  // h = 1: single slots.
  for (int q = 0; q < 2; ++q) {
    v0[q] = _mm256_unpacklo_epi64(a[q], b[q]);
    v1[q] = _mm256_unpackhi_epi64(a[q], b[q]);
    a[q] =
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(v0[q]), _mm256_castsi256_ps(v1[q]), 0x88));
    b[q] =
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(v0[q]), _mm256_castsi256_ps(v1[q]), 0xDD));
    butterflies<masked>(a[q], b[q], load(t.small_s_r[2][j + q]), load(t.small_minus_s_i[2][j + q]),
                        load(t.block_negate[q][3]));
  }
  for (int q = 0; q < 2; ++q) {
    store(blocks + 32 * q, _mm256_unpacklo_epi32(a[q], b[q]));
    store(blocks + 32 * q + 16, _mm256_unpackhi_epi32(a[q], b[q]));
  }
}

// Pairs of the split step, lane by lane: A holds Z[k], B holds Z[P - k].
// With s1 = sn HRminus - cs HIplus and s2 = cs HRminus + sn HIplus, the new
// A.re = (HRplus + (s1 >> 15)) >> 1 is bits 16-31 of x = s1 + (HRplus << 15),
// the new A.im bits 16-31 of y = s2 + (HIminus << 15); t1 is then
// (x >> 15) - HRplus, and the new B is A' - (t1, HIminus) in 16-bit
// arithmetic. Factors as in split_factors.
TORMELD_AVX2 inline void split_lanes(__m256i& a, __m256i& b, const Lanes* w) {
  const __m256i x =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_madd_epi16(a, load(w[0])), _mm256_madd_epi16(b, load(w[1]))),
                       _mm256_madd_epi16(b, _mm256_set1_epi32(0x8000)));
  const __m256i y =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(a, load(w[2])), _mm256_madd_epi16(b, load(w[3]))),
                       _mm256_madd_epi16(b, _mm256_set1_epi32(int32_t(0x80000000u))));
  const __m256i new_a = _mm256_blend_epi16(_mm256_srli_epi32(x, 16), y, 0xAA);
  const __m256i t1 = _mm256_sub_epi16(_mm256_srli_epi32(x, 15), _mm256_add_epi16(a, b));
  const __m256i hi_minus = _mm256_sub_epi16(a, b);
  b = _mm256_sub_epi16(new_a, _mm256_blend_epi16(t1, hi_minus, 0xAA));
  a = new_a;
}

// Eight slots in reverse order.
TORMELD_AVX2 inline __m256i reversed(__m256i v) {
  return _mm256_shuffle_epi32(_mm256_permute2x128_si256(v, v, 0x01), 0x1B);
}

// Split step on columns c and C - c of the arrangement k = c + C r (C = P/8,
// r = 0 .. 7): column c is the 8-slot block at BitReversed[c], lane m
// holding Z[c + C rev3(m)], and the partner Z[P - k] of its lane m is lane
// 7 - m of column C - c. The even lanes have the smaller k, so A takes the
// even lanes of column c and the odd ones of column C - c reversed.
TORMELD_AVX2 inline void split_columns(int16_t* data, int c, int pair) {
  const int columns = tables.points / 8;
  int16_t* px = data + BitReversed[c];
  int16_t* py = data + BitReversed[columns - c];
  const __m256i x = load(px);
  const __m256i y = reversed(load(py));
  __m256i a = _mm256_blend_epi32(x, y, 0xAA);
  __m256i b = _mm256_blend_epi32(y, x, 0xAA);
  split_lanes(a, b, &tables.split[4 * pair]);
  store(px, _mm256_blend_epi32(a, b, 0xAA));
  store(py, reversed(_mm256_blend_epi32(b, a, 0xAA)));
}

// The pairs of columns 0 and C/2, which pair within themselves: seven pairs
// gathered into one vector (lane 7 idle).
TORMELD_AVX2 inline void split_rest(int16_t* data) {
  const Tables& t = tables;
  alignas(32) int32_t a_slots[8]{}, b_slots[8]{};
  for (int l = 0; l < 7; ++l) {
    std::memcpy(&a_slots[l], data + t.rest_a[l], 4);
    std::memcpy(&b_slots[l], data + t.rest_b[l], 4);
  }
  __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(a_slots));
  __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(b_slots));
  split_lanes(a, b, t.split_rest);
  _mm256_store_si256(reinterpret_cast<__m256i*>(a_slots), a);
  _mm256_store_si256(reinterpret_cast<__m256i*>(b_slots), b);
  for (int l = 0; l < 7; ++l) {
    std::memcpy(data + t.rest_a[l], &a_slots[l], 4);
    std::memcpy(data + t.rest_b[l], &b_slots[l], 4);
  }
}

TORMELD_AVX2 void transform(int16_t* data) {
  const int points = tables.points;
  wide_stages(
      points, 16, [data](int h) { wide_stage(data, h); }, [data](int h) { two_stages(data, h); });
  last_stages<true>(data, 0);
  for (int j = 2; j < points / 16; j += 2) last_stages<false>(data + 32 * j, j);

  note_last_split_pair(data);
  const int columns = points / 8;
  for (int c = 1; c < columns / 2; ++c) split_columns(data, c, c - 1);
  split_rest(data);
  finish_dc(data);
}

bool fill_tables() {
  Tables t;
  if (!turn_factors(t.turns)) return false;
  const int points = Points;
  t.points = points;
  // Group 1 fills block 1 at h = 8 and parts of block 0 below.
  t.block_negate[1][0].fill(0xFFFFFFFFu);
  for (int s = 0; s < small_stages; ++s)
    lane_turns(t.turns, points / 16, groups_per_block[s], lane_group[s], t.small_s_r[s], t.small_minus_s_i[s],
               t.block_negate[0][s + 1]);
  if (!split_column_factors(t.split, rev3)) return false;
  const int columns = points / 8;
  uint32_t w[4];
  for (int l = 0; l < 7; ++l) {
    const int k = l < 3 ? columns * (l + 1) : columns / 2 + columns * (l - 3);
    t.rest_a[l] = BitReversed[k];
    t.rest_b[l] = BitReversed[points - k];
    if (!split_factors(k, w)) return false;
    for (int q = 0; q < 4; ++q) t.split_rest[q][l] = w[q];
  }
  tables = std::move(t);
  return true;
}

}  // namespace

bool avx2_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool avx2_prepare() { return fill_tables(); }

void realfft_avx2(int16_t* data) { transform(data); }

#else

bool avx2_supported() { return false; }
bool avx2_prepare() { return false; }
void realfft_avx2(int16_t*) {}

#endif

}  // namespace analysis::fft_detail
