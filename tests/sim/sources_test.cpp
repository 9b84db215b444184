// Audio sources: sound files through libsndfile, the generators and the demo.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "machines/sources/audio_source.h"
#include "machines/sources/demo_signal.h"
#include "machines/sources/sound_file.h"
#include "support/sim_run.h"

namespace {

using testing_support::ScratchDir;

// `frames` holds interleaved samples, so its size must be a multiple of `channels`: 88200 stereo
// samples are 44100 frames. libsndfile's writef call counts frames, not samples.
void write_sound(const std::string& path, int rate, int channels, int format,
                 const std::vector<int16_t>& frames) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_short(file, frames.data(), static_cast<sf_count_t>(frames.size() / channels)),
            static_cast<sf_count_t>(frames.size() / channels));
  sf_close(file);
}

std::vector<int16_t> render(sources::AudioSource& source, std::size_t n, uint64_t first = 0) {
  std::vector<int16_t> out(n);
  source.render(first, out.data(), n);
  return out;
}

// A function that returns a value cannot use ASSERT, so a refused text is recorded as a failure
// and null still reaches the caller.
std::unique_ptr<sources::AudioSource> source(const std::string& text) {
  std::string error;
  auto s = sources::make_source(text, error);
  EXPECT_NE(s, nullptr) << error;
  return s;
}

TEST(SoundFile, NativeWavIsReadBitForBit) {
  ScratchDir dir;
  std::vector<int16_t> written;
  // The multiplier scatters the values over the 16-bit range (-32768, -24849, ...), and the
  // largest product, 4999 * 7919, fits in an int. The extremes and the values around zero are
  // added after it.
  for (int k = 0; k < 5000; ++k) written.push_back(static_cast<int16_t>((k * 7919) % 65536 - 32768));
  written.insert(written.end(), {-32768, 32767, 0, -1, 1});
  write_sound((dir / "n.wav").string(), 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, written);
  std::vector<int16_t> read;
  std::string error;
  ASSERT_TRUE(sources::read_sound_file((dir / "n.wav").string(), read, error)) << error;
  EXPECT_EQ(read, written);

  // Through the source: the samples, then silence after the file's end.
  auto s = source((dir / "n.wav").string());
  std::vector<int16_t> expected = written;
  expected.resize(written.size() + 100, 0);
  EXPECT_EQ(render(*s, expected.size()), expected);
}

TEST(SoundFile, OtherRatesAndChannelsAreMixedAndResampled) {
  ScratchDir dir;
  // 1 s of 44100 Hz stereo: a 441 Hz tone on the left, the same tone inverted
  // plus a DC offset on the right: the mono mix is the offset alone.
  std::vector<int16_t> frames;
  for (int k = 0; k < 44100; ++k) {
    int16_t v = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 441 * k / 44100.0)));
    frames.push_back(v);
    // The right channel runs from -8000 to 24000, so it does not overflow. The mean of v and -v +
    // 8000 is 4000 for each frame, the value checked below.
    frames.push_back(static_cast<int16_t>(-v + 8000));
  }
  write_sound((dir / "s.wav").string(), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames);
  std::vector<int16_t> read;
  std::string error;
  ASSERT_TRUE(sources::read_sound_file((dir / "s.wav").string(), read, error)) << error;
  EXPECT_NEAR(static_cast<double>(read.size()), 22050.0, 2.0);
  // The first and last 1000 samples are left out because a resampling filter reaches past the
  // file's edges there.
  for (std::size_t k = 1000; k < read.size() - 1000; ++k) ASSERT_NEAR(read[k], 4000, 3) << k;
}

TEST(SoundFile, ToneSurvivesResampling) {
  ScratchDir dir;
  std::vector<int16_t> frames;
  for (int k = 0; k < 48000; ++k)
    frames.push_back(
        static_cast<int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * 1000 * k / 48000.0))));
  write_sound((dir / "t.flac").string(), 48000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, frames);
  std::vector<int16_t> read;
  std::string error;
  ASSERT_TRUE(sources::read_sound_file((dir / "t.flac").string(), read, error)) << error;
  // One second of a 1000 Hz tone changes sign twice in each cycle, hence about 2000; a wrong rate
  // or length would move the count.
  int crossings = 0;
  for (std::size_t k = 1; k < read.size(); ++k) crossings += (read[k - 1] < 0) != (read[k] < 0);
  EXPECT_NEAR(crossings, 2000, 4);
  EXPECT_NEAR(*std::max_element(read.begin(), read.end()), 20000, 300);
}

TEST(SoundFile, UnreadableFilesAreReportedByName) {
  ScratchDir dir;
  dir.write("junk.wav", "this is not a sound file");
  // Three ways to fail: no such file, a file that is not sound, and a directory. Each reason must
  // name the path and stay on one line.
  for (std::string path :
       {(dir / "missing.wav").string(), (dir / "junk.wav").string(), dir.path().string()}) {
    std::string error;
    EXPECT_EQ(sources::make_source(path, error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

struct GoodSource {
  const char* text;
  double peak;  // expected largest sample as a fraction of full scale
};

class Generators : public testing::TestWithParam<GoodSource> {};

TEST_P(Generators, ReachTheirAmplitude) {
  auto s = source(GetParam().text);
  ASSERT_NE(s, nullptr);
  auto samples = render(*s, 22050);
  int peak = 0;
  for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_NEAR(peak / 32767.0, GetParam().peak, 0.01) << GetParam().text;
}

// An amplitude left out counts as 0.5. It is the last number of a tone, square or sweep, while
// noise takes its seed after it.
INSTANTIATE_TEST_SUITE_P(Sim, Generators,
                         testing::Values(GoodSource{"tone:1000", 0.5}, GoodSource{"tone:440:1", 1.0},
                                         GoodSource{"tone:100.5:0.25", 0.25}, GoodSource{"square:300", 0.5},
                                         GoodSource{"square:300:0.1", 0.1},
                                         GoodSource{"sweep:20:10000:2", 0.5},
                                         GoodSource{"sweep:5000:100:0.5:0.8", 0.8}, GoodSource{"noise", 0.5},
                                         GoodSource{"noise:0.9:7", 0.9}, GoodSource{"silence", 0.0}));

TEST(Generators, ToneAndSquareHaveTheirFrequency) {
  for (const char* text : {"tone:1000", "square:1000", "tone:2500.5"}) {
    auto s = source(text);
    auto samples = render(*s, 22050);
    int rises = 0;
    // A rise from below zero happens once a cycle, so over one second the count is the frequency
    // in hertz.
    for (std::size_t k = 1; k < samples.size(); ++k) rises += samples[k - 1] < 0 && samples[k] >= 0;
    // The number starts after "tone:" (5 characters) or "square:" (7).
    double hz = std::atof(text + (text[0] == 't' ? 5 : 7));
    EXPECT_NEAR(rises, hz, 2) << text;
  }
}

TEST(Generators, StartAtTheirFirstSample) {
  EXPECT_EQ(render(*source("tone:1000"), 1)[0], 0);
  // A square wave starts on its high half, at half of full scale, where the sines start at zero.
  EXPECT_EQ(render(*source("square:1000"), 1)[0], 16384);
  EXPECT_EQ(render(*source("sweep:100:200:1"), 1)[0], 0);
}

TEST(Generators, SweepRisesLogarithmicallyAndRepeats) {
  auto s = source("sweep:100:1600:4");
  // Five seconds of a four-second sweep, so the last second falls in the repeat.
  auto samples = render(*s, 5 * 22050);
  auto rises_in_second = [&](int second) {
    int rises = 0;
    for (int k = second * 22050 + 1; k < (second + 1) * 22050; ++k)
      rises += samples[k - 1] < 0 && samples[k] >= 0;
    return rises;
  };
  // Four octaves in four seconds: each second one octave higher.
  // Cycles in second n: integral of 100 * 2^t over [n, n+1] = 100 * 2^n / ln 2.
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(rises_in_second(n), 100 * std::pow(2, n) / std::log(2), 3) << n;
  // The fifth second counts about 144 cycles again; a sweep that kept rising would give about
  // 2308.
  EXPECT_NEAR(rises_in_second(4), rises_in_second(0), 1);
}

TEST(Generators, NoiseIsDeterministicPerSeedAndRandomlyAccessible) {
  auto a = render(*source("noise:0.5:42"), 10000);
  EXPECT_EQ(a, render(*source("noise:0.5:42"), 10000));
  EXPECT_NE(a, render(*source("noise:0.5:43"), 10000));
  // Spells out the defaults: amplitude 0.5 and seed 1.
  EXPECT_EQ(render(*source("noise"), 1000), render(*source("noise:0.5:1"), 1000));
  auto s = source("noise:0.5:42");
  // The same source is asked for 5000 onwards and then for 0, so a sample must depend on its
  // position and not on the calls made before.
  auto later = render(*s, 100, 5000);
  EXPECT_TRUE(std::equal(later.begin(), later.end(), a.begin() + 5000));
  auto again = render(*s, 100, 0);  // back to the start
  EXPECT_TRUE(std::equal(again.begin(), again.end(), a.begin()));
  // Far ahead at once, as after a day of samples (2^40 steps one by one would take hours).
  auto far = render(*s, 2, uint64_t{1} << 40);
  EXPECT_NE(far[0], far[1]);
  double mean = 0;
  for (int16_t v : a) mean += v;
  // If the values are spread evenly over ±16384, the mean of 10000 has a standard deviation of
  // about 95, so 500 is a wide margin. The seed is fixed, so the result does not vary between
  // runs.
  EXPECT_NEAR(mean / a.size(), 0, 500);
}

class MalformedSources : public testing::TestWithParam<const char*> {};

TEST_P(MalformedSources, AreRefusedWithAReason) {
  std::string error;
  EXPECT_EQ(sources::make_source(GetParam(), error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// 12000 Hz lies above 11025, half the sample rate. "tone: 440" has a space that C's number parsers
// would skip. In the last two sweeps both ends are positive, but their ratio leaves the normal
// range of a double: 11025 / 1e-306 is about 1.1e310, past the largest finite value.
INSTANTIATE_TEST_SUITE_P(Sim, MalformedSources,
                         testing::Values("tone", "tone:", "tone:abc", "tone:0", "tone:-5", "tone:12000",
                                         "tone:440:0", "tone:440:1.5", "tone:440:0.5:3", "tone:nan",
                                         "tone:inf", "tone: 440", "square:1e9", "sweep:100:200",
                                         "sweep:100:200:0", "sweep:100:200:x", "sweep:0:200:1", "noise:2",
                                         "noise:0.5:-1", "noise:0.5:1.5", "noise:0.5:1:2", "silence:1",
                                         "demo:2", "", "no-such-file.wav", "sweep:1e-306:11025:1",
                                         "sweep:11025:1e-306:1"));

TEST(Demo, LoopsEvery16SecondsAndStaysBelowFullScale) {
  auto loop = sources::render_demo_loop();
  ASSERT_EQ(loop.size(), static_cast<std::size_t>(sources::demo_loop_samples));
  // A second rendering must give the same samples, so the loop can hold no unseeded randomness or
  // leftover state.
  EXPECT_EQ(loop, sources::render_demo_loop());
  auto demo = source("demo");
  // Reading from exactly one loop length on must give the loop's beginning, with no gap or extra
  // sample at the seam.
  EXPECT_EQ(render(*demo, 1000, sources::demo_loop_samples),
            std::vector<int16_t>(loop.begin(), loop.begin() + 1000));
  int peak = 0;
  for (int16_t v : loop) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // Strictly below 32767, so a mix that was clipped at full scale fails as well.
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, 4000);
  // Never silent for long: every quarter second carries signal.
  for (int q = 0; q < 64; ++q) {
    int loudest = 0;
    // A quarter second is 5512.5 samples. Multiplying before dividing keeps the windows joined: 0
    // to 5512, 5512 to 11025, and so on to 352800, the end of 16 seconds.
    for (int k = q * 22050 / 4; k < (q + 1) * 22050 / 4; ++k)
      loudest = std::max(loudest, std::abs(int{loop[k]}));
    EXPECT_GT(loudest, 500) << "quarter " << q;
  }
}

}  // namespace
