// realfft with WebAssembly SIMD128, for the browser build: four butterflies at
// a time in every stage and in the split step (see realfft_quad.h).
#include <cstdint>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"
#include "analysis/realfft_quad.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace analysis::fft_detail {

#if defined(__wasm_simd128__)

namespace {

// Supplies the WebAssembly operations that QuadPath is written over and binds them to its
// transform, which works in place on data. simd128_prepare fills the one table set kept here, and
// realfft_simd128 reads it without a check, so it must follow a prepare that returned true. In a
// build without SIMD128, prepare reports false and the transform leaves data as it is.
struct Simd128 {
  using vec = v128_t;
  static vec load(const int16_t* p) { return wasm_v128_load(p); }
  static vec load(const Quad& lanes) { return wasm_v128_load(lanes.data()); }
  static void store(int16_t* p, vec v) { wasm_v128_store(p, v); }
  static vec splat(uint32_t v) { return wasm_i32x4_splat(int32_t(v)); }
  static vec add32(vec a, vec b) { return wasm_i32x4_add(a, b); }
  static vec sub32(vec a, vec b) { return wasm_i32x4_sub(a, b); }
  static vec add16(vec a, vec b) { return wasm_i16x8_add(a, b); }
  static vec sub16(vec a, vec b) { return wasm_i16x8_sub(a, b); }
  static vec and_bits(vec a, vec b) { return wasm_v128_and(a, b); }
  static vec xor_bits(vec a, vec b) { return wasm_v128_xor(a, b); }
  static vec madd(vec a, vec b) { return wasm_i32x4_dot_i16x8(a, b); }
  static vec half(vec v) { return wasm_i32x4_shr(v, 1); }
  static vec high(vec v) { return wasm_u32x4_shr(v, 16); }
  static vec shift15(vec v) { return wasm_u32x4_shr(v, 15); }
  // Indices 0 to 7 pick 16-bit elements of lo and 8 to 15 those of hi, so a 32-bit lane gets its
  // low half from lo and its high half from hi.
  static vec halves(vec lo, vec hi) { return wasm_i16x8_shuffle(lo, hi, 0, 9, 2, 11, 4, 13, 6, 15); }
  // The shuffle drops the high halves of lo, so here they need not be zero.
  static vec join(vec lo, vec hi) { return halves(lo, hi); }
  static vec even_odd(vec x, vec y) { return wasm_i32x4_shuffle(x, y, 0, 5, 2, 7); }
  static vec reversed(vec v) { return wasm_i32x4_shuffle(v, v, 3, 2, 1, 0); }
  static void transpose(vec& v0, vec& v1, vec& v2, vec& v3) {
    // Interleaves two rows at a time: t0 is v0[0], v1[0], v0[1], v1[1], and its first two lanes
    // followed by those of t2 make column 0.
    const vec t0 = wasm_i32x4_shuffle(v0, v1, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(v0, v1, 2, 6, 3, 7);
    const vec t2 = wasm_i32x4_shuffle(v2, v3, 0, 4, 1, 5), t3 = wasm_i32x4_shuffle(v2, v3, 2, 6, 3, 7);
    v0 = wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5);
    v1 = wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7);
    v2 = wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5);
    v3 = wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7);
  }
};

QuadTables tables;

}  // namespace

bool simd128_prepare() { return quad_tables(tables); }

void realfft_simd128(int16_t* data) { QuadPath<Simd128>::transform(tables, data); }

#else

bool simd128_prepare() { return false; }
void realfft_simd128(int16_t*) {}

#endif

}  // namespace analysis::fft_detail
