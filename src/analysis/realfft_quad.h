// The vector paths of four 32-bit lanes (SSE2, WebAssembly SIMD128): the AVX2
// path's arithmetic four slots at a time (see realfft_avx2.cpp for the sums
// each butterfly forms), written once over a small wrapper V of the
// instruction set. V gives a vector type `vec` and these operations:
//   load(const int16_t*), load(const Quad&), store(int16_t*, vec), splat(uint32_t)
//   add32, sub32, and_bits, xor_bits, add16, sub16, madd (re * x + im * y per lane)
//   half(v) (arithmetic >> 1), high(v) (logical >> 16), shift15(v) (logical >> 15)
//   join(lo, hi): low halves of lo, whose high halves are zero, with the high halves of hi
//   halves(lo, hi): low halves of lo with the high halves of hi
//   even_odd(x, y): lanes x0, y1, x2, y3;  reversed(v): lanes in reverse order
//   transpose(v0, v1, v2, v3): the 4x4 matrix of lanes transposed in place
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"

namespace analysis::fft_detail {

using Quad = LaneFactors<4>;

// The last four stages (h = 8, 4, 2, 1) work on blocks of 16 slots, rows
// r0..r3 of four slots each: h = 8 pairs (r0, r2) and (r1, r3), h = 4 pairs
// (r0, r1) and (r2, r3); after a transpose, column i holding slots 4l + i,
// h = 2 pairs (c0, c2) and (c1, c3), h = 1 pairs (c0, c1) and (c2, c3). Each
// of these six butterfly sets has its own turn per lane and block.
enum QuadTurn { h8, h4_first, h4_second, h2, h1_first, h1_second, quad_turns };

struct QuadTables {
  int points = 0;
  std::vector<TurnFactors> turns;                                      // per table pair
  std::vector<Quad> last_s_r[quad_turns], last_minus_s_i[quad_turns];  // per block
  Quad last_negate[2][quad_turns]{};  // lanes of the negated group in blocks 0 and 1
  std::vector<Quad> split;            // four factor lanes per column pair
};

// False when the tables are not of the kind these paths serve.
bool quad_tables(QuadTables& t);

template <typename V>
struct QuadPath {
  using vec = typename V::vec;

  // Four butterflies, as the AVX2 path's.
  template <bool masked>
  static inline void butterflies(vec& a, vec& b, vec for_s_r, vec for_minus_s_i, vec negate) {
    const vec round = V::splat(0x7FFF);
    const vec minus_re_shifted = V::madd(a, V::splat(0x8000));
    const vec s_r = V::madd(b, for_s_r);
    vec minus_s_i = V::madd(b, for_minus_s_i);
    if (masked) minus_s_i = V::sub32(V::xor_bits(minus_s_i, negate), negate);
    const vec im_shifted = V::and_bits(V::half(a), V::splat(0xFFFF8000u));
    const vec new_b_re = V::sub32(s_r, minus_re_shifted);
    const vec new_a_re = V::sub32(V::sub32(round, minus_re_shifted), s_r);
    const vec new_b_im = V::add32(V::add32(im_shifted, round), minus_s_i);
    const vec new_a_im = V::sub32(im_shifted, minus_s_i);
    b = V::join(V::high(new_b_re), new_b_im);
    a = V::join(V::high(new_a_re), new_a_im);
  }

  // Stages h and h / 2 (h >= 8) on group g of stage h: four vectors a
  // quarter of the group apart, loaded and stored once.
  template <bool outer_masked, bool inner_masked>
  static inline void two_stage_group(const QuadTables& t, int16_t* group, int h, int g) {
    const vec all = V::splat(0xFFFFFFFFu);
    const vec outer_s_r = V::splat(t.turns[g].s_r), outer_minus_s_i = V::splat(t.turns[g].minus_s_i);
    const vec first_s_r = V::splat(t.turns[2 * g].s_r), first_minus_s_i = V::splat(t.turns[2 * g].minus_s_i);
    const vec second_s_r = V::splat(t.turns[2 * g + 1].s_r),
              second_minus_s_i = V::splat(t.turns[2 * g + 1].minus_s_i);
    const int quarter = h;  // h / 2 slots, in 16-bit elements
    for (int i = 0; i < quarter; i += 8) {
      int16_t* p = group + i;
      vec v0 = V::load(p), v1 = V::load(p + quarter), v2 = V::load(p + 2 * quarter),
          v3 = V::load(p + 3 * quarter);
      butterflies<outer_masked>(v0, v2, outer_s_r, outer_minus_s_i, all);
      butterflies<outer_masked>(v1, v3, outer_s_r, outer_minus_s_i, all);
      butterflies<false>(v0, v1, first_s_r, first_minus_s_i, all);
      butterflies<inner_masked>(v2, v3, second_s_r, second_minus_s_i, all);
      V::store(p, v0);
      V::store(p + quarter, v1);
      V::store(p + 2 * quarter, v2);
      V::store(p + 3 * quarter, v3);
    }
  }

  // Stages h and h / 2; group 1 is negated in stage h (g = 1) and in stage
  // h / 2 (the second half of g = 0).
  static void two_stages(const QuadTables& t, int16_t* data, int h) {
    for (int g = 0; g < t.points / (2 * h); ++g) {
      int16_t* group = data + 4 * h * g;
      if (g == 0) {
        two_stage_group<false, true>(t, group, h, g);
      } else if (g == 1) {
        two_stage_group<true, false>(t, group, h, g);
      } else {
        two_stage_group<false, false>(t, group, h, g);
      }
    }
  }

  // One stage of half-size h >= 8 alone.
  static void wide_stage(const QuadTables& t, int16_t* data, int h) {
    const vec all = V::splat(0xFFFFFFFFu);
    for (int g = 0; g < t.points / (2 * h); ++g) {
      int16_t* a = data + 4 * h * g;
      int16_t* b = a + 2 * h;
      const vec for_s_r = V::splat(t.turns[g].s_r), for_minus_s_i = V::splat(t.turns[g].minus_s_i);
      for (int i = 0; i < 2 * h; i += 8) {
        vec va = V::load(a + i), vb = V::load(b + i);
        if (g == negated_pair) {
          butterflies<true>(va, vb, for_s_r, for_minus_s_i, all);
        } else {
          butterflies<false>(va, vb, for_s_r, for_minus_s_i, all);
        }
        V::store(a + i, va);
        V::store(b + i, vb);
      }
    }
  }

  template <bool masked>
  static inline void turn(const QuadTables& t, vec& a, vec& b, int j, QuadTurn which) {
    butterflies<masked>(a, b, V::load(t.last_s_r[which][j]), V::load(t.last_minus_s_i[which][j]),
                        masked ? V::load(t.last_negate[j][which]) : V::splat(0));
  }

  // The last four stages on block j of 16 slots, kept in registers; masked
  // for blocks 0 and 1, which hold group 1.
  template <bool masked>
  static inline void last_stages(const QuadTables& t, int16_t* block, int j) {
    vec r0 = V::load(block), r1 = V::load(block + 8), r2 = V::load(block + 16), r3 = V::load(block + 24);
    turn<masked>(t, r0, r2, j, h8);
    turn<masked>(t, r1, r3, j, h8);
    turn<masked>(t, r0, r1, j, h4_first);
    turn<masked>(t, r2, r3, j, h4_second);
    V::transpose(r0, r1, r2, r3);
    turn<masked>(t, r0, r2, j, h2);
    turn<masked>(t, r1, r3, j, h2);
    turn<masked>(t, r0, r1, j, h1_first);
    turn<masked>(t, r2, r3, j, h1_second);
    V::transpose(r0, r1, r2, r3);
    V::store(block, r0);
    V::store(block + 8, r1);
    V::store(block + 16, r2);
    V::store(block + 24, r3);
  }

  // Split pairs lane by lane, as split_lanes of the AVX2 path.
  static inline void split_lanes(vec& a, vec& b, const Quad* w) {
    const vec x = V::sub32(V::add32(V::madd(a, V::load(w[0])), V::madd(b, V::load(w[1]))),
                           V::madd(b, V::splat(0x8000)));
    const vec y = V::add32(V::add32(V::madd(a, V::load(w[2])), V::madd(b, V::load(w[3]))),
                           V::madd(b, V::splat(0x80000000u)));
    const vec new_a = V::join(V::high(x), y);
    const vec t1 = V::sub16(V::shift15(x), V::add16(a, b));
    const vec hi_minus = V::sub16(a, b);
    b = V::sub16(new_a, V::halves(t1, hi_minus));
    a = new_a;
  }

  // Columns c and C - c of the arrangement k = c + C r (C = P/4, r = 0 .. 3):
  // lane m of the 4-slot block at BitReversed[c] holds Z[c + C rev2(m)], its
  // partner is lane 3 - m of column C - c, and the even lanes have the smaller k.
  static inline void split_columns(const QuadTables& t, int16_t* data, int c, int pair) {
    const int columns = t.points / 4;
    int16_t* px = data + BitReversed[c];
    int16_t* py = data + BitReversed[columns - c];
    const vec x = V::load(px);
    const vec y = V::reversed(V::load(py));
    vec a = V::even_odd(x, y);
    vec b = V::even_odd(y, x);
    split_lanes(a, b, &t.split[4 * pair]);
    V::store(px, V::even_odd(a, b));
    V::store(py, V::reversed(V::even_odd(b, a)));
  }

  static void transform(const QuadTables& t, int16_t* data) {
    const int points = t.points;
    wide_stages(
        points, 16, [&](int h) { wide_stage(t, data, h); }, [&](int h) { two_stages(t, data, h); });
    last_stages<true>(t, data, 0);
    last_stages<true>(t, data + 32, 1);
    for (int j = 2; j < points / 16; ++j) last_stages<false>(t, data + 32 * j, j);

    // Split: columns 0 and C/2 pair within themselves and go scalar.
    const int columns = points / 4;
    split_pair(data, columns);
    split_pair(data, columns / 2);
    split_pair(data, columns / 2 + columns);
    note_last_split_pair(data);
    for (int c = 1; c < columns / 2; ++c) split_columns(t, data, c, c - 1);
    finish_dc(data);
  }
};

}  // namespace analysis::fft_detail
