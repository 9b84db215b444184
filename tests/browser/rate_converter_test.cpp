/*
 * Checks the conversion of captured sound to 22050 Hz with pure tones. sine makes the input,
 * convert feeds it to one converter in pieces, and level_of measures how much of a frequency the
 * output holds. The tests cover level, sample count, suppression of aliases and independence from
 * the piece size.
 */
#include "machines/browser/rate_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<int16_t> sine(double hz, double rate, double amplitude, std::size_t n) {
  std::vector<int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
  return out;
}

// Amplitude of hz in samples at rate, by correlation over whole cycles.
double level_of(const std::vector<int16_t>& s, double hz, double rate, std::size_t from) {
  double re = 0, im = 0;
  const std::size_t n = s.size() - from;
  for (std::size_t i = from; i < s.size(); ++i) {
    const double phase = 2 * std::numbers::pi * hz * double(i) / rate;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  // A tone of amplitude A correlates to A * n / 2, hence the factor 2. hypot joins both parts, so
  // a delay in the converter does not change the level.
  return 2 * std::hypot(re, im) / double(n);
}

// One converter serves all pieces, since it must carry its state across their borders. piece must
// be above zero or the loop would not advance.
std::vector<int16_t> convert(double from, const std::vector<int16_t>& in, std::size_t piece) {
  browser::RateConverter converter(from, 22050);
  std::vector<int16_t> out;
  for (std::size_t at = 0; at < in.size(); at += piece)
    converter.convert(in.data() + at, std::min(piece, in.size() - at), out);
  return out;
}

class RateConverterTest : public ::testing::TestWithParam<double> {};

TEST_P(RateConverterTest, KeepsATonesFrequencyAndLevelAndTheSampleCount) {
  const double rate = GetParam();
  const auto in = sine(1000, rate, 16000, static_cast<std::size_t>(rate));  // one second
  const auto out = convert(rate, in, 128);
  EXPECT_NEAR(double(out.size()), 22050.0, 60.0);
  // The first 200 output samples are skipped, so the start of the tone does not count.
  EXPECT_NEAR(level_of(out, 1000, 22050, 200), 16000, 16000 * 0.02);
}

TEST(RateConverter, RemovesWhatLiesAboveTheNewNyquistFrequency) {
  // 16000 Hz is left out because it cannot carry a 15 kHz tone.
  for (double rate : {48000.0, 44100.0}) {
    const auto in = sine(15000, rate, 16000, static_cast<std::size_t>(rate));
    const auto out = convert(rate, in, 480);
    // 15 kHz would fold to 7050 Hz.
    EXPECT_LT(level_of(out, 22050 - 15000, 22050, 200), 16000 * 0.01) << rate << " Hz";
  }
}

TEST_P(RateConverterTest, PiecesGiveTheSameSamplesAsOneWhole) {
  const double rate = GetParam();
  const auto in = sine(440, rate, 12000, 20000);
  EXPECT_EQ(convert(rate, in, 1), convert(rate, in, in.size()));
}

INSTANTIATE_TEST_SUITE_P(CaptureRates, RateConverterTest, ::testing::Values(48000.0, 44100.0, 16000.0));

}  // namespace
