/*
 * Looks up a 32-bit colour for each index, sixteen at a time where the processor has SSSE3 and one
 * at a time otherwise. indices_to_argb chooses the path, and the vector path hands its remainder
 * to the scalar one, so both must treat the index's high bits alike.
 */
#include "machines/common/index_to_argb.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TORMELD_HAVE_SSSE3_PATH 1
#endif

namespace common {

namespace {

void convert_scalar(const uint8_t* indices, const uint32_t colours[16], uint32_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = colours[indices[i] & 15];
}

#ifdef TORMELD_HAVE_SSSE3_PATH
// Sixteen pixels at a time: one shuffle per byte of the colour picks that byte
// for all sixteen indices, and the unpacks interleave the bytes into pixels.
__attribute__((target("ssse3"))) void convert_ssse3(const uint8_t* indices, const uint32_t colours[16],
                                                    uint32_t* out, std::size_t count) {
  // Plane b holds byte b of all 16 colours: 0xFF102030 puts 0x30, 0x20, 0x10 and 0xFF into planes
  // 0 to 3. The alignment is required by _mm_load_si128.
  alignas(16) uint8_t planes[4][16];
  for (int i = 0; i < 16; ++i)
    for (int b = 0; b < 4; ++b) planes[b][i] = uint8_t(colours[i] >> (8 * b));
  const __m128i plane0 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
  const __m128i plane1 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
  const __m128i plane2 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
  const __m128i plane3 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[3]));
  // The shuffle writes 0 where an index has its top bit set, so without this mask index 0x80 would
  // give 0 instead of colour 0.
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i index =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), low_nibble);
    const __m128i byte0 = _mm_shuffle_epi8(plane0, index);
    const __m128i byte1 = _mm_shuffle_epi8(plane1, index);
    const __m128i byte2 = _mm_shuffle_epi8(plane2, index);
    const __m128i byte3 = _mm_shuffle_epi8(plane3, index);
    const __m128i low01 = _mm_unpacklo_epi8(byte0, byte1);
    const __m128i high01 = _mm_unpackhi_epi8(byte0, byte1);
    const __m128i low23 = _mm_unpacklo_epi8(byte2, byte3);
    const __m128i high23 = _mm_unpackhi_epi8(byte2, byte3);
    __m128i* to = reinterpret_cast<__m128i*>(out + i);
    // Joining the byte pairs 0-1 and 2-3 completes the pixels, lowest byte first as x86 stores
    // them. The four stores hold pixels 0-3, 4-7, 8-11 and 12-15, in that order.
    _mm_storeu_si128(to, _mm_unpacklo_epi16(low01, low23));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low01, low23));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high01, high23));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high01, high23));
  }
  // The last count % 16 pixels: of 35, two rounds do 32 and this does 3.
  convert_scalar(indices + i, colours, out + i, count - i);
}
#endif

}  // namespace

void indices_to_argb(const uint8_t* indices, const uint32_t colours[16], uint32_t* out, std::size_t count) {
#ifdef TORMELD_HAVE_SSSE3_PATH
  // Asked once, on the first call. The SSSE3 function must not run without this check, as its
  // instructions would fault on an older processor.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    convert_ssse3(indices, colours, out, count);
    return;
  }
#endif
  convert_scalar(indices, colours, out, count);
}

}  // namespace common
