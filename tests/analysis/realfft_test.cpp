#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "analysis/fft.h"
#include "analysis/realfft_paths.h"
#include "analysis_fixture.h"

namespace analysis {
void PrintTo(FftPath path, std::ostream* os) { *os << fft_path_name(path); }
}  // namespace analysis

namespace {

using namespace analysis_test;

Block constant_block(int v) {
  return block_of([v](int) { return v; });
}

Block cosine(double amplitude, int k) {
  return block_of([=](int n) { return amplitude * std::cos(two_pi * k * n / N); });
}

TEST(RealFft, AllZeroBlockStaysZero) { EXPECT_EQ(transformed(Block{}), Block{}); }

// The DC entry is twice the mean, kept to 16 bits: it wraps once the mean
// lies outside -16384 .. 16383.
struct ConstantCase {
  int value;
  int16_t dc;
};

void PrintTo(const ConstantCase& c, std::ostream* os) { *os << "value " << c.value; }

class ConstantBlock : public testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantBlock, GivesOnlyTheDcEntry) {
  Block expected{};
  expected[0] = GetParam().dc;
  EXPECT_EQ(transformed(constant_block(GetParam().value)), expected);
}

INSTANTIATE_TEST_SUITE_P(Fft, ConstantBlock,
                         testing::Values(ConstantCase{1, 2}, ConstantCase{-1, -2}, ConstantCase{1000, 2000},
                                         ConstantCase{-7777, -15554}, ConstantCase{16383, 32766},
                                         ConstantCase{-16384, -32768}, ConstantCase{16384, -32768},
                                         ConstantCase{-16385, 32766}, ConstantCase{20000, -25536},
                                         ConstantCase{32767, -2}, ConstantCase{-32768, 0}));

TEST(RealFft, ImpulseGivesAFlatSpectrum) {
  Block input{};
  input[0] = 16000;
  Block spectrum = transformed(input);
  EXPECT_EQ(spectrum[0], 62);
  EXPECT_EQ(spectrum[1], 0);
  for (int k = 1; k < P; ++k) {
    ASSERT_EQ(bin(spectrum, k).re, 62) << "bin " << k;
    ASSERT_EQ(bin(spectrum, k).im, 0) << "bin " << k;
  }
}

TEST(RealFft, NyquistIsNotKept) {
  Block spectrum = transformed(block_of([](int n) { return n % 2 == 0 ? 32767 : -32768; }));
  Block expected{};
  expected[0] = -1;  // twice the mean of the block
  EXPECT_EQ(spectrum, expected);
}

struct ToneCase {
  double amplitude;
  int k;
  double low, high;  // the magnitude at bin k
  double leak;       // the most any other bin shows
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "amplitude " << c.amplitude << " at bin " << c.k; }

class CosineTone : public testing::TestWithParam<ToneCase> {};

TEST_P(CosineTone, ShowsItsAmplitudeAtItsBinAlone) {
  const ToneCase& c = GetParam();
  Block spectrum = transformed(cosine(c.amplitude, c.k));
  double m = bin(spectrum, c.k).magnitude();
  EXPECT_GE(std::lround(m), c.low);
  EXPECT_LE(std::lround(m), c.high);
  for (int k = 1; k < P; ++k)
    if (k != c.k) {
      ASSERT_LE(bin(spectrum, k).magnitude(), c.leak) << "bin " << k;
    }
  EXPECT_LE(std::abs(spectrum[0]), c.leak);
}

INSTANTIATE_TEST_SUITE_P(
    Fft, CosineTone,
    testing::Values(ToneCase{16000, 37, 15998, 16002, 3}, ToneCase{32767, 100, 32766, 32767, 4},
                    // The lowest and highest bins the columns show, and a quarter of the rate.
                    ToneCase{16000, 1, 15996, 16004, 6}, ToneCase{16000, 255, 15996, 16004, 6},
                    ToneCase{10000, 128, 9996, 10004, 6}));

// The quarter-rate bin keeps its real part and reverses the sign of its
// imaginary part.
TEST(RealFft, QuarterRateSineHasItsImaginaryPartReversed) {
  Block spectrum = transformed(block_of([](int n) { return 16000 * std::sin(two_pi * 128 * n / N); }));
  EXPECT_EQ(analysis::BitReversed[P / 2], 2);
  EXPECT_EQ(spectrum[2], 0);
  EXPECT_EQ(spectrum[3], 16000);
  EXPECT_NEAR(
      reference_bin(block_of([](int n) { return 16000 * std::sin(two_pi * 128 * n / N); }), 128).imag(),
      -16000, 1e-6);
}

// Random blocks against a double-precision DFT, with the layout and scaling
// the consumers rely on.
constexpr double tolerance = 7.0;

class RandomBlock : public testing::TestWithParam<int> {};

TEST_P(RandomBlock, MatchesTheDft) {
  std::mt19937 rng(GetParam());
  const int amplitude = std::array{100, 4000, 16000}[GetParam() % 3];
  std::uniform_int_distribution<int> sample(-amplitude, amplitude);
  Block input = block_of([&](int) { return sample(rng); });
  Block spectrum = transformed(input);

  double worst_magnitude = 0, worst_part = 0;
  for (int k = 1; k < P; ++k) {
    std::complex<double> want = reference_bin(input, k);
    if (k == P / 2) want = std::conj(want);
    Bin got = bin(spectrum, k);
    worst_magnitude = std::max(worst_magnitude, std::abs(got.magnitude() - std::abs(want)));
    worst_part = std::max({worst_part, std::abs(got.re - want.real()), std::abs(got.im - want.imag())});
  }
  // Each stage rounds downwards, so the error is a few units whatever the level.
  EXPECT_LE(worst_magnitude, tolerance);
  EXPECT_LE(worst_part, tolerance);
  EXPECT_NEAR(spectrum[0], reference_bin(input, 0).real(), tolerance);
  EXPECT_EQ(spectrum[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Fft, RandomBlock, testing::Range(1, 61));

// A full-scale square wave through the rectangular window has a fundamental
// larger than full scale: its stored parts are the true ones modulo 2^16.
TEST(RealFft, LinesAboveFullScaleWrapModulo16Bits) {
  Block input = block_of([](int n) { return (n / 8) % 2 == 0 ? 32767 : -32768; });
  Block spectrum = transformed(input);
  auto wrapped = [](double v) { return std::remainder(v, 65536.0); };
  for (int k : {32, 96, 160, 224}) {
    std::complex<double> want = reference_bin(input, k);
    Bin got = bin(spectrum, k);
    EXPECT_NEAR(got.re, wrapped(want.real()), tolerance) << "bin " << k;
    EXPECT_NEAR(got.im, wrapped(want.imag()), tolerance) << "bin " << k;
  }
  EXPECT_GT(std::abs(reference_bin(input, 32)), 32768) << "the fundamental lies above full scale";
}

// Every path must give the scalar result bit for bit, wraps and extreme table
// pairs included.
class FftPathTest : public testing::TestWithParam<analysis::FftPath> {
 protected:
  void SetUp() override {
    ensure_tables();
    chosen_ = analysis::fft_path();
    if (!analysis::fft_path_available(GetParam()))
      GTEST_SKIP() << analysis::fft_path_name(GetParam()) << " is not available on this processor or build";
    ASSERT_TRUE(analysis::select_fft_path(GetParam()));
  }
  void TearDown() override { analysis::select_fft_path(chosen_); }

 private:
  analysis::FftPath chosen_ = analysis::FftPath::scalar;
};

std::vector<Block> hard_blocks() {
  std::mt19937 rng(7);
  std::vector<Block> blocks = {constant_block(-32768), constant_block(32767),
                               block_of([](int n) { return n % 3 == 0 ? -32768 : 32767; }),
                               block_of([](int n) { return (n / 8) % 2 == 0 ? 32767 : -32768; })};
  // Every slot alone at each extreme, so that each lane of each stage and of
  // the split meets the extreme values.
  for (int n = 0; n < N; ++n) {
    Block b{};
    b[n] = n % 2 == 0 ? -32768 : 32767;
    blocks.push_back(b);
  }
  for (int amplitude : {1, 300, 16000, 32768}) {
    std::uniform_int_distribution<int> sample(-amplitude, amplitude - 1);
    for (int i = 0; i < 50; ++i) blocks.push_back(block_of([&](int) { return sample(rng); }));
  }
  std::uniform_int_distribution<int> extreme(0, 1);
  for (int i = 0; i < 50; ++i) blocks.push_back(block_of([&](int) { return extreme(rng) ? 32767 : -32768; }));
  return blocks;
}

TEST_P(FftPathTest, AgreesWithTheScalarPathBitForBit) {
  ASSERT_EQ(analysis::fft_path(), GetParam());
  const std::vector<Block> blocks = hard_blocks();
  for (size_t i = 0; i < blocks.size(); ++i) {
    Block scalar = blocks[i];
    analysis::realfft_scalar(scalar.data());
    ASSERT_EQ(transformed(blocks[i]), scalar) << "block " << i;
  }
}

// The split step leaves its working values as those of its last pair.
TEST_P(FftPathTest, LeavesTheSplitWorkingValuesOfTheLastPair) {
  const Block input = hard_blocks().back();
  Block scalar = input;
  analysis::realfft_scalar(scalar.data());
  const std::array<int32_t, 4> expected = {analysis::HRplus, analysis::HRminus, analysis::HIplus,
                                           analysis::HIminus};
  analysis::HRplus = analysis::HRminus = analysis::HIplus = analysis::HIminus = 12345;
  transformed(input);
  EXPECT_EQ(
      (std::array<int32_t, 4>{analysis::HRplus, analysis::HRminus, analysis::HIplus, analysis::HIminus}),
      expected);
}

// Unless told otherwise, realfft takes the fastest path it has.
TEST(FftPaths, TheFastestAvailablePathIsTheDefault) {
  ensure_tables();
  if (std::getenv("TORMELD_FFT_PATH") != nullptr) GTEST_SKIP() << "TORMELD_FFT_PATH chooses the path";
  analysis::FftPath fastest = analysis::FftPath::scalar;
  for (analysis::FftPath path :
       {analysis::FftPath::sse2, analysis::FftPath::simd128, analysis::FftPath::avx2})
    if (analysis::fft_path_available(path)) fastest = path;
  EXPECT_EQ(analysis::fft_path(), fastest);
#if defined(__x86_64__)
  EXPECT_EQ(analysis::fft_path_available(analysis::FftPath::avx2), __builtin_cpu_supports("avx2") != 0);
#endif
#if defined(__SSE2__)
  EXPECT_TRUE(analysis::fft_path_available(analysis::FftPath::sse2)) << "its tables were not made";
#endif
}

INSTANTIATE_TEST_SUITE_P(Fft, FftPathTest,
                         testing::Values(analysis::FftPath::scalar, analysis::FftPath::sse2,
                                         analysis::FftPath::avx2, analysis::FftPath::simd128),
                         [](const testing::TestParamInfo<analysis::FftPath>& info) {
                           return std::string(analysis::fft_path_name(info.param));
                         });

}  // namespace
