// Two colour indices a byte: packing, unpacking and the compares against a
// packed copy agree with the plain definition, on the SIMD and scalar paths,
// for every length the callers use and for a change at any place. The
// default path is AVX2 where the CPU has it.
#include "machine/packed_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace {

// One implementation of the four operations, so that every test below runs unchanged on each.
// differing fills one 32-bit word for each 32 pixels.
struct Path {
  const char* name;
  void (*pack)(const uint8_t*, uint8_t*, std::size_t);
  void (*unpack)(const uint8_t*, uint8_t*, std::size_t);
  bool (*same)(const uint8_t*, const uint8_t*, std::size_t);
  void (*differing)(const uint8_t*, const uint8_t*, std::size_t, uint32_t*);
};

// The sse2 row exists only where the compiler targets SSE2; elsewhere the other two rows are the
// whole table.
const Path paths[] = {
    {"default", machine::pack_pixels, machine::unpack_pixels, machine::same_as_packed,
     machine::differing_from_packed},
    {"scalar", machine::packed_scalar::pack_pixels, machine::packed_scalar::unpack_pixels,
     machine::packed_scalar::same_as_packed, machine::packed_scalar::differing_from_packed},
#if defined(__SSE2__)
    {"sse2", machine::packed_sse2::pack_pixels, machine::packed_sse2::unpack_pixels,
     machine::packed_sse2::same_as_packed, machine::packed_sse2::differing_from_packed},
#endif
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Path.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class PackedPixels : public testing::TestWithParam<Path> {};

// Values are 0 to 15, what half a byte holds. The seed fixes the sequence, so a failure repeats on
// the next run.
std::vector<uint8_t> random_indices(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& i : v) i = uint8_t(rng() % 16);
  return v;
}

TEST_P(PackedPixels, PackAsDefinedAndUnpackBack) {
  const Path& path = GetParam();
  // All lengths are even, as a byte holds two pixels. 30, 32 and 34 lie around a 32-pixel chunk,
  // 66 leaves two pixels after two chunks, and the last is a whole screen.
  for (std::size_t n : {2u, 6u, 8u, 30u, 32u, 34u, 66u, 640u, 640u * 480u}) {
    const std::vector<uint8_t> indices = random_indices(n, unsigned(n));
    // Each buffer has one byte more than needed, with a known value that must survive.
    std::vector<uint8_t> packed(n / 2 + 1, 0xAB), back(n + 1, 0xCD);
    path.pack(indices.data(), packed.data(), n);
    // The first pixel of a pair takes the low half: indices 3 and 10 pack to 3 | 160 = 163.
    for (std::size_t i = 0; i < n; i += 2)
      ASSERT_EQ(packed[i / 2], indices[i] | indices[i + 1] << 4) << "n " << n << " at " << i;
    EXPECT_EQ(packed[n / 2], 0xAB) << "written past the end, n " << n;
    path.unpack(packed.data(), back.data(), n);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + std::ptrdiff_t(n)), indices) << n;
    EXPECT_EQ(back[n], 0xCD) << "written past the end, n " << n;
  }
}

TEST_P(PackedPixels, SameUntilAnyOnePixelDiffers) {
  const Path& path = GetParam();
  for (std::size_t n : {2u, 10u, 32u, 40u, 640u}) {
    std::vector<uint8_t> indices = random_indices(n, unsigned(7 * n));
    std::vector<uint8_t> packed(n / 2);
    path.pack(indices.data(), packed.data(), n);
    ASSERT_TRUE(path.same(indices.data(), packed.data(), n)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      const uint8_t was = indices[i];
      // Adds 1 to 15 modulo 16, so the value always changes: 15 at place 15 becomes 0. The varying
      // amount also changes different bits.
      indices[i] = uint8_t((was + 1 + i % 15) % 16);
      EXPECT_FALSE(path.same(indices.data(), packed.data(), n)) << "n " << n << " at " << i;
      // Put back so that exactly one pixel differs in each round.
      indices[i] = was;
    }
  }
}

TEST_P(PackedPixels, DifferingMarksExactlyThePixelsThatDiffer) {
  const Path& path = GetParam();
  constexpr std::size_t n = 640;
  const std::vector<uint8_t> indices = random_indices(n, 11);
  std::vector<uint8_t> packed(n / 2);
  path.pack(indices.data(), packed.data(), n);
  // Filled with junk to show that the words are overwritten, not merely added to.
  std::vector<uint32_t> bits(n / 32, 0xDEADBEEF);
  path.differing(indices.data(), packed.data(), n, bits.data());
  EXPECT_EQ(bits, std::vector<uint32_t>(n / 32, 0));
  std::mt19937 rng(12);
  for (int trial = 0; trial < 100; ++trial) {
    std::vector<uint8_t> changed = indices;
    std::vector<uint32_t> expected(n / 32, 0);
    for (std::size_t i = 0; i < n; ++i)
      if (rng() % 9 == 0) {
        changed[i] = uint8_t((indices[i] + 1 + rng() % 15) % 16);
        // Pixel i is bit i % 32 of word i / 32, lowest bit first: pixel 70 is bit 6 of word 2.
        expected[i / 32] |= 1u << (i % 32);
      }
    path.differing(changed.data(), packed.data(), n, bits.data());
    ASSERT_EQ(bits, expected) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PackedPixels, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path>& info) {
                           // These become parts of test names, so each name in paths must be
                           // unique and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
