/*
 * Repeats each pixel of a row scale times, with a plain copy for 1 and an SSE2 path for 2.
 */
#include "machines/common/widen_row.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {

void widen_row(const uint32_t* src, int width, int scale, uint32_t* dst) {
  if (scale == 1) {
    std::memcpy(dst, src, std::size_t(width) * sizeof *src);
    return;
  }
  int x = 0;
#if defined(__SSE2__)
  if (scale == 2) {
    for (; x + 4 <= width; x += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      // Pixels a b c d become a a b b here and c c d d below.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_unpacklo_epi32(v, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x + 4), _mm_unpackhi_epi32(v, v));
    }
  }
#endif
  // Goes on from x, so after SSE2 only the last 0 to 3 pixels remain.
  for (; x < width; ++x) {
    uint32_t* out = dst + std::size_t(x) * scale;
    for (int k = 0; k < scale; ++k) out[k] = src[x];
  }
}

}  // namespace common
