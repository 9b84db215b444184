// The sound track of --video made from unusual sound files: many channels,
// samples that are no numbers, a rate no encoder takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "sim/video_helpers.h"
#include "support/sim_run.h"

namespace {

using testing_support::run_sim;
using testing_support::ScratchDir;

// The largest magnitude of one channel of interleaved samples.
int peak(const std::vector<int16_t>& samples, int channel, int channels) {
  int top = 0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size();
       i += static_cast<std::size_t>(channels))
    top = std::max(top, std::abs(static_cast<int>(samples[i])));
  return top;
}

struct ManyChannels {
  int channels;
  const char* video;
};

// A 440 Hz tone at half scale in the first channel only: it comes out on the
// left, at the left side's mean, and the right stays silent.
TEST(VideoSound, ChannelsWithoutAUsualLayoutAreMixedToStereo) {
  REQUIRE_VIDEO();
  const std::vector<ManyChannels> cases = {
      {9, "v.mkv"}, {11, "v.mkv"}, {12, "v.mp4"}, {32, "v.mkv"}, {32, "v.webm"}};
  for (const ManyChannels& c : cases) {
    ScratchDir dir;
    const int rate = 44100, frames = rate / 4;
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * c.channels, 0);
    for (int i = 0; i < frames; ++i)
      samples[static_cast<std::size_t>(i) * c.channels] =
          static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * 440 * i / rate)));
    video_tests::write_wav(dir / "in.wav", samples, rate, c.channels);
    const std::string what = std::to_string(c.channels) + " channels to " + c.video;
    auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                      (dir / c.video).string(), "--video-scale", "1"});
    ASSERT_EQ(r.status, 0) << what << ": " << r.err;
    EXPECT_EQ(video_tests::stream_field(dir / c.video, "a", "channels"), "2") << what;
    std::vector<int16_t> heard = video_tests::sound(dir / c.video, rate, 2);
    const double expected = 16384.0 / ((c.channels + 1) / 2);
    const bool lossless = std::string(c.video) == "v.mkv";  // AAC and Opus overshoot a quiet tone
    EXPECT_NEAR(peak(heard, 0, 2), expected, expected * (lossless ? 0.01 : 0.4)) << what;
    EXPECT_LT(peak(heard, 1, 2), expected * 0.05) << what;
  }
}

// As the analysis reads them: NaN and infinities are silence, in a lossless
// track exactly, and they do not stop the AAC encoder.
TEST(VideoSound, SamplesThatAreNoNumbersAreSilence) {
  REQUIRE_VIDEO();
  for (const char* video : {"v.mkv", "v.mp4"}) {
    ScratchDir dir;
    std::vector<float> samples(22050 / 2, 0.0f);
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    samples[3000] = std::numeric_limits<float>::infinity();
    samples[5000] = -std::numeric_limits<float>::infinity();
    video_tests::write_wav_bytes(dir / "in.wav", video_tests::bytes_of(samples), 22050, 1, 3, 32);
    auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                      (dir / video).string(), "--video-scale", "1"});
    ASSERT_EQ(r.status, 0) << video << ": " << r.err;
    std::vector<int16_t> heard = video_tests::sound(dir / video, 22050, 1);
    ASSERT_FALSE(heard.empty()) << video;
    EXPECT_EQ(peak(heard, 0, 1), 0) << video;
  }
}

// FLAC stops at 655350 Hz: a faster file is resampled to 48 kHz, as for AAC.
TEST(VideoSound, ARateAboveWhatTheEncoderTakesIsResampled) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  const int rate = 2'000'000;
  std::vector<int16_t> samples(rate / 10);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / rate)));
  video_tests::write_wav(dir / "in.wav", samples, rate, 1);
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                    (dir / "v.mkv").string(), "--video-scale", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(video_tests::stream_field(dir / "v.mkv", "a", "sample_rate"), "48000");
  EXPECT_NEAR(peak(video_tests::sound(dir / "v.mkv", 48000, 1), 0, 1), 16384, 800);
}

}  // namespace
