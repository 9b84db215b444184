/*
 * Packs, unpacks and compares pixels in three tiers: plain C++, SSE2 with 32 pixels a step, and
 * AVX2 with 64 a step for packing and equality. Each wider packing or equality routine does the
 * whole steps and hands the rest to the next narrower one, down to the scalar code. The public
 * functions at the end pick the tier, asking the CPU for AVX2 at run time. All tiers must give the
 * same bytes and bits, since a copy packed by one may be read by another.
 */
#include "machine/packed_pixels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
// Needs SSE2 too, because the AVX2 routines leave their remainders to packed_sse2.
#define TORMELD_HAVE_AVX2_PATH 1
#endif

namespace machine {

namespace packed_scalar {

namespace {

// Eight indices (each below 16, in memory order) as four packed bytes, the
// first pair in the lowest byte.
uint32_t pack8(const uint8_t* indices) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t x;
  std::memcpy(&x, indices, 8);
  // Folds each pair into its lower byte. Pixels 1, 2 load as 0x0201; OR with the value shifted by
  // 4 gives 0x0221, and the mask leaves 0x21. An index of 16 or more would spill into its
  // neighbour's nibble.
  x = (x | x >> 4) & 0x00FF00FF00FF00FFull;
  // The packed bytes now sit in every other byte; this fold and the next close the gaps until four
  // adjoin in the low 32 bits.
  x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
  return uint32_t(x | x >> 16);
#else
  // The shifts place each byte by value, so the result matches the little-endian branch whatever
  // the byte order.
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i)
    packed |= uint32_t((indices[2 * i] & 15) | (indices[2 * i + 1] & 15) << 4) << (8 * i);
  return packed;
#endif
}

// Four packed bytes, the first in the lowest byte.
uint32_t load4(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const uint32_t v = pack8(indices + i);
    // Written lowest byte first, so the memory layout does not depend on the CPU's byte order.
    for (int b = 0; b < 4; ++b) packed[i / 2 + std::size_t(b)] = uint8_t(v >> (8 * b));
  }
  // At most six pixels are left when the count is even. An odd count would read one index past the
  // end.
  for (; i < pixels; i += 2) packed[i / 2] = uint8_t((indices[i] & 15) | (indices[i + 1] & 15) << 4);
}

void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; i += 2) {
    indices[i] = packed[i / 2] & 15;
    indices[i + 1] = packed[i / 2] >> 4;
  }
}

bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8)
    if (pack8(indices + i) != load4(packed + i / 2)) return false;
  for (; i < pixels; i += 2)
    if (indices[i] != (packed[i / 2] & 15) || indices[i + 1] != packed[i / 2] >> 4) return false;
  return true;
}

void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing) {
  // Only whole groups of 32 are looked at; a remainder would get no bits.
  for (std::size_t k = 0; k < pixels / 32; ++k, indices += 32, packed += 16) {
    uint32_t bits = 0;
    for (int i = 0; i < 32; i += 2) {
      if (indices[i] != (packed[i / 2] & 15)) bits |= 1u << i;
      // 2u << i is bit i + 1, the right pixel of the pair; at i = 30 it reaches bit 31, which
      // unsigned arithmetic still holds.
      if (indices[i + 1] != packed[i / 2] >> 4) bits |= 2u << i;
    }
    differing[k] = bits;
  }
}

}  // namespace packed_scalar

#if defined(__SSE2__)

namespace packed_sse2 {

namespace {

// 32 indices (each below 16) as 16 packed bytes.
__m128i pack32(const uint8_t* indices) {
  // Each 16-bit lane holds a pair, the first pixel in its low byte. Shifting right by 4 brings the
  // second from bits 8..11 to 4..7: 0x0201 becomes 0x0001 | 0x0020 = 0x21.
  const __m128i low = _mm_set1_epi16(0x000F), high = _mm_set1_epi16(0x00F0);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + 16));
  const __m128i pa = _mm_or_si128(_mm_and_si128(a, low), _mm_and_si128(_mm_srli_epi16(a, 4), high));
  const __m128i pb = _mm_or_si128(_mm_and_si128(b, low), _mm_and_si128(_mm_srli_epi16(b, 4), high));
  // The pack saturates to 0..255, but no lane exceeds 0xFF after the masks, so nothing is clipped.
  // The bytes of pa come first, which keeps the pixel order.
  return _mm_packus_epi16(pa, pb);
}

// 16 packed bytes as 32 indices: first and second half.
void unpack32(const uint8_t* packed, __m128i& first, __m128i& second) {
  const __m128i nibble = _mm_set1_epi8(15);
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed));
  // SSE2 has no shift on single bytes, so the 16-bit shift drags bits in from the neighbouring
  // byte; the mask removes them.
  const __m128i low = _mm_and_si128(q, nibble), high = _mm_and_si128(_mm_srli_epi16(q, 4), nibble);
  // Interleaving with the low nibbles first restores left before right: byte 0x21 becomes 1, 2.
  first = _mm_unpacklo_epi8(low, high);
  second = _mm_unpackhi_epi8(low, high);
}

}  // namespace

void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 32 <= pixels; i += 32)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + i / 2), pack32(indices + i));
  // Fewer than 32 pixels remain. As i is a multiple of 32, i / 2 is exactly the byte where they
  // start.
  packed_scalar::pack_pixels(indices + i, packed + i / 2, pixels - i);
}

void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 32 <= pixels; i += 32) {
    __m128i first, second;
    unpack32(packed + i / 2, first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i + 16), second);
  }
  packed_scalar::unpack_pixels(packed + i / 2, indices + i, pixels - i);
}

bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 32 <= pixels; i += 32) {
    const __m128i copy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + i / 2));
    // One mask bit for each of the 16 packed bytes; all set means all 32 pixels agree.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(pack32(indices + i), copy)) != 0xFFFF) return false;
  }
  return packed_scalar::same_as_packed(indices + i, packed + i / 2, pixels - i);
}

void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing) {
  for (std::size_t k = 0; k < pixels / 32; ++k, indices += 32, packed += 16) {
    __m128i first, second;
    unpack32(packed, first, second);
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices)), first);
    const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + 16)), second);
    // The compare marks equal pixels, hence the complement. The second half's 16 bits go above the
    // first's, so bit 20 stands for pixel 20.
    differing[k] = ~(uint32_t(_mm_movemask_epi8(a)) | uint32_t(_mm_movemask_epi8(b)) << 16);
  }
}

}  // namespace packed_sse2

#endif

namespace {

#ifdef TORMELD_HAVE_AVX2_PATH
// 64 indices (each below 16) as 32 packed bytes: each pair summed as
// first + 16 x second. The pack works within 128-bit lanes; the permute puts
// the quarters in order.
__attribute__((target("avx2"))) inline __m256i pack64(const uint8_t* indices) {
  // The low byte of each weight is 1 and the high byte 16, so pixels 1, 2 give 1 + 32 = 0x21. The
  // largest sum, 15 + 240 = 255, still fits a byte.
  const __m256i weights = _mm256_set1_epi16(0x1001);
  const __m256i a =
      _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices)), weights);
  const __m256i b =
      _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + 32)), weights);
  // After the pack the quarters stand as a low, b low, a high, b high. 0xD8 selects 0, 2, 1, 3,
  // which puts both halves of a before those of b.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

__attribute__((target("avx2"))) void pack_avx2(const uint8_t* indices, uint8_t* packed, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 64 <= pixels; i += 64)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + i / 2), pack64(indices + i));
  packed_sse2::pack_pixels(indices + i, packed + i / 2, pixels - i);
}

__attribute__((target("avx2"))) bool same_avx2(const uint8_t* indices, const uint8_t* packed,
                                               std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 64 <= pixels; i += 64) {
    const __m256i copy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packed + i / 2));
    // The mask is cast to unsigned because the intrinsic returns an int, which is -1 when all 32
    // bytes match.
    if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pack64(indices + i), copy))) != 0xFFFFFFFFu)
      return false;
  }
  return packed_sse2::same_as_packed(indices + i, packed + i / 2, pixels - i);
}

// Each packed byte widened to 16 bits and spread: low nibble to the low
// byte, high nibble to the high byte; 32 indices compared a step.
__attribute__((target("avx2"))) void differing_avx2(const uint8_t* indices, const uint8_t* packed,
                                                    std::size_t pixels, uint32_t* differing) {
  const __m256i nibbles = _mm256_set1_epi16(0x0F0F);
  for (std::size_t k = 0; k < pixels / 32; ++k, indices += 32, packed += 16) {
    const __m256i q = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(packed)));
    // Byte 0x21 widens to 0x0021; OR with 0x0210 gives 0x0231, and the mask leaves 0x0201: pixel 1
    // in the low byte, 2 in the high one.
    const __m256i copy = _mm256_and_si256(_mm256_or_si256(q, _mm256_slli_epi16(q, 4)), nibbles);
    const __m256i same =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices)), copy);
    differing[k] = ~uint32_t(_mm256_movemask_epi8(same));
  }
}

bool has_avx2() {
  // The CPU is asked on the first call only; later calls read the stored answer.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The path where AVX2 is missing.
#if defined(__SSE2__)
namespace chosen = packed_sse2;
#else
namespace chosen = packed_scalar;
#endif

}  // namespace

void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels) {
#ifdef TORMELD_HAVE_AVX2_PATH
  // The check must come before the call: a CPU without AVX2 would stop at an illegal instruction.
  if (has_avx2()) return pack_avx2(indices, packed, pixels);
#endif
  chosen::pack_pixels(indices, packed, pixels);
}

void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels) {
  // Unpacking has no AVX2 version, so the build alone decides its path.
  chosen::unpack_pixels(packed, indices, pixels);
}

bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels) {
#ifdef TORMELD_HAVE_AVX2_PATH
  if (has_avx2()) return same_avx2(indices, packed, pixels);
#endif
  return chosen::same_as_packed(indices, packed, pixels);
}

void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing) {
#ifdef TORMELD_HAVE_AVX2_PATH
  if (has_avx2()) return differing_avx2(indices, packed, pixels, differing);
#endif
  chosen::differing_from_packed(indices, packed, pixels, differing);
}

}  // namespace machine
