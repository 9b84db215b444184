// realfft with SSE2, the baseline of x86-64: four butterflies at a time in
// every stage and in the split step (see realfft_quad.h).
#include <cstdint>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"
#include "analysis/realfft_quad.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analysis::fft_detail {

#if defined(__SSE2__)

namespace {

// Maps the operations QuadPath asks for to SSE2 intrinsics and runs its transform with them. The
// tables are shared by both entry points: sse2_prepare writes them and realfft_sse2 only reads
// them, so a successful prepare has to come first. When the compiler does not target SSE2, the
// pair shrinks to a prepare that answers false and a transform with no effect.
struct Sse2 {
  using vec = __m128i;
  // The unaligned load lets data start at any int16_t, with no 16-byte boundary needed.
  static vec load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static vec load(const Quad& lanes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.data()));
  }
  static void store(int16_t* p, vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static vec splat(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
  static vec add32(vec a, vec b) { return _mm_add_epi32(a, b); }
  static vec sub32(vec a, vec b) { return _mm_sub_epi32(a, b); }
  static vec add16(vec a, vec b) { return _mm_add_epi16(a, b); }
  static vec sub16(vec a, vec b) { return _mm_sub_epi16(a, b); }
  static vec and_bits(vec a, vec b) { return _mm_and_si128(a, b); }
  static vec xor_bits(vec a, vec b) { return _mm_xor_si128(a, b); }
  static vec madd(vec a, vec b) { return _mm_madd_epi16(a, b); }
  static vec half(vec v) { return _mm_srai_epi32(v, 1); }
  static vec high(vec v) { return _mm_srli_epi32(v, 16); }
  static vec shift15(vec v) { return _mm_srli_epi32(v, 15); }
  // A plain OR merges the halves, so bits left in the high halves of lo would corrupt those of hi;
  // halves clears them first.
  static vec join(vec lo, vec hi) { return _mm_or_si128(lo, _mm_and_si128(hi, splat(0xFFFF0000u))); }
  static vec halves(vec lo, vec hi) { return join(_mm_and_si128(lo, splat(0xFFFF)), hi); }
  static vec even_odd(vec x, vec y) {
    // _mm_set_epi32 lists the highest lane first, so this mask takes lanes 3 and 1 from y and
    // leaves 2 and 0 to x.
    const vec odd = _mm_set_epi32(-1, 0, -1, 0);
    return _mm_or_si128(_mm_andnot_si128(odd, x), _mm_and_si128(odd, y));
  }
  // 0x1B is 00 01 10 11 in binary, from the top lane down: lane 3 takes lane 0, and lane 0 takes
  // lane 3.
  static vec reversed(vec v) { return _mm_shuffle_epi32(v, 0x1B); }
  static void transpose(vec& v0, vec& v1, vec& v2, vec& v3) {
    const vec t0 = _mm_unpacklo_epi32(v0, v1), t1 = _mm_unpackhi_epi32(v0, v1);
    const vec t2 = _mm_unpacklo_epi32(v2, v3), t3 = _mm_unpackhi_epi32(v2, v3);
    v0 = _mm_unpacklo_epi64(t0, t2);
    v1 = _mm_unpackhi_epi64(t0, t2);
    v2 = _mm_unpacklo_epi64(t1, t3);
    v3 = _mm_unpackhi_epi64(t1, t3);
  }
};

QuadTables tables;

}  // namespace

bool sse2_prepare() { return quad_tables(tables); }

void realfft_sse2(int16_t* data) { QuadPath<Sse2>::transform(tables, data); }

#else

bool sse2_prepare() { return false; }
void realfft_sse2(int16_t*) {}

#endif

}  // namespace analysis::fft_detail
