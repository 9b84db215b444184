// FFmpeg's sound-file reader: compressed files start at their first heard
// sample (the encoder's start padding dropped), lossless ones read exactly,
// long ones stream in bounded memory, and what it cannot read is one line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machines/sources/av/av_decoder.h"
#include "machines/sources/sound_file.h"
#include "sim/video_helpers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// itself.
#define REQUIRE_FFMPEG()                                                                           \
  do {                                                                                             \
    if (video_tests::tool("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is needed to make the files"; \
  } while (0)

// Runs the ffmpeg tool: `in` to `out` with the given options.
void convert(const fs::path& in, const fs::path& out, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"-v", "error", "-y"};
  // With no `in`, the options must name their own input. They follow the first input, so a further
  // "-i" among them becomes input 1.
  if (!in.empty()) args.insert(args.end(), {"-i", in.string()});
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(out.string());
  auto r = testing_support::run_program(video_tests::tool("ffmpeg"), args);
  // A failed ASSERT leaves only this helper; the test goes on and fails at whatever needs the
  // file.
  ASSERT_EQ(r.status, 0) << r.err;
}

// A rising sweep from 300 Hz to 3 kHz at half scale: no lag but 0 matches it.
std::vector<int16_t> sweep(std::size_t n) {
  std::vector<int16_t> s(n);
  const double seconds = static_cast<double>(n) / 22050;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 22050;
    // The phase is the integral of the frequency 300 + 2700 * t / seconds, which is 300 Hz at the
    // start and 3000 Hz at the end.
    const double phase = 2 * M_PI * (300 * t + (3000 - 300) * t * t / (2 * seconds));
    s[i] = static_cast<int16_t>(16000 * std::sin(phase));
  }
  return s;
}

// May return null after recording the failure, so callers that use the decoder directly check it
// first.
std::unique_ptr<sources::Decoder> open(const fs::path& file) {
  std::string error;
  bool recognised = false;
  std::unique_ptr<sources::Decoder> decoder(sources::open_av_decoder(file.string(), error, recognised));
  EXPECT_NE(decoder, nullptr) << file << ": " << error;
  return decoder;
}

std::vector<int16_t> render(sources::AudioSource& source, std::size_t n, uint64_t first = 0) {
  std::vector<int16_t> out(n);
  source.render(first, out.data(), n);
  return out;
}

// How well `got` matches `want` shifted by `lag` samples (1: the same).
double match(const std::vector<int16_t>& want, const std::vector<int16_t>& got, int lag) {
  double cross = 0, energy_want = 0, energy_got = 0;
  // 2000 samples are left out at both ends, so i + lag stays inside `got` for the lags of up to
  // 1500 either way that the caller tries. The result is a normalised correlation, independent of
  // loudness; the 1e-9 avoids dividing by zero on silence.
  for (std::size_t i = 2000; i + 2000 < want.size(); ++i) {
    const double w = want[i], g = got[static_cast<std::size_t>(static_cast<int>(i) + lag)];
    cross += w * g;
    energy_want += w * w;
    energy_got += g * g;
  }
  return cross / std::sqrt(energy_want * energy_got + 1e-9);
}

struct Format {
  const char* file;
  std::vector<std::string> options;
};

// GoogleTest finds this by its name and prints the file instead of the struct's raw bytes.
void PrintTo(const Format& f, std::ostream* out) { *out << f.file; }

class CompressedFile : public testing::TestWithParam<Format> {};

// Made at 44.1 or 48 kHz in stereo: read back mixed and resampled to 22050 Hz
// mono, lined up with the original to the sample.
TEST_P(CompressedFile, StartsAtItsFirstHeardSample) {
  REQUIRE_FFMPEG();
  ScratchDir dir;
  const std::vector<int16_t> original = sweep(3 * 22050);
  video_tests::write_wav(dir / "in.wav", original, 22050, 1);
  const fs::path file = dir / GetParam().file;
  convert(dir / "in.wav", file, GetParam().options);

  std::string error;
  auto source = sources::open_sound_file(open(file), file.string(), error);
  ASSERT_NE(source, nullptr) << error;
  // The 4000 extra samples leave room for a sound that starts late.
  const std::vector<int16_t> got = render(*source, original.size() + 4000);
  // Starting from 0 with a strict comparison, another lag wins only by matching better. A positive
  // result means that want[i] turned up later, at got[i + best].
  int best = 0;
  for (int lag = -1500; lag <= 1500; ++lag)
    if (match(original, got, lag) > match(original, got, best)) best = lag;
  EXPECT_EQ(best, 0) << "the sound is " << best << " samples late";
  // Lossy codecs change the samples, so a close likeness is asked for, not equality.
  EXPECT_GT(match(original, got, 0), 0.95);
}

// track.mp4 maps the picture from input 1 before the sound from input 0, so its sound is not the
// first stream; "-shortest" ends the otherwise endless picture.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompressedFile,
    testing::Values(Format{"aac.m4a", {"-ar", "44100", "-ac", "2", "-c:a", "aac", "-b:a", "128k"}},
                    Format{"lame.mp3", {"-ar", "44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"}},
                    Format{"voice.opus", {"-ar", "48000", "-ac", "2", "-c:a", "libopus", "-b:a", "96k"}},
                    Format{"vorbis.webm", {"-ar", "44100", "-c:a", "libvorbis"}},
                    Format{"track.mp4",
                           {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10", "-shortest", "-map", "1:v",
                            "-map", "0:a", "-c:v", "libx264", "-ar", "48000", "-c:a", "aac"}}),
    [](const testing::TestParamInfo<Format>& info) {
      // Test names can't contain a dot, so "voice.opus" becomes "voice"; the parts before the dot
      // must therefore differ.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// A 22050 Hz mono FLAC track in Matroska reads back sample for sample, no more, no fewer.
TEST(SoundReader, ALosslessTrackReadsExactly) {
  REQUIRE_FFMPEG();
  ScratchDir dir;
  // 22173 samples are neither a whole second nor a multiple of the 777 read at a time, so the last
  // read is a short one.
  const std::vector<int16_t> original = sweep(22050 + 123);
  video_tests::write_wav(dir / "in.wav", original, 22050, 1);
  convert(dir / "in.wav", dir / "lossless.mka", {"-c:a", "flac"});
  auto decoder = open(dir / "lossless.mka");
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->info().rate, 22050);
  EXPECT_EQ(decoder->info().channels, 1);
  // Room for 5000 samples too many, so that a surplus is counted and not cut off by the buffer.
  std::vector<float> all(original.size() + 5000);
  std::size_t count = 0;
  for (std::size_t got;
       (got = decoder->read(all.data() + count, std::min<std::size_t>(777, all.size() - count))) > 0;)
    count += got;
  ASSERT_EQ(count, original.size());
  for (std::size_t i = 0; i < count; ++i)
    ASSERT_EQ(sources::file_sample(all[i]), original[i]) << "sample " << i;
  // From the start again: the same samples.
  ASSERT_TRUE(decoder->seek(0));
  // Seeking must also drop whatever was decoded ahead, or these samples would not equal the first
  // ones.
  std::vector<float> again(1000);
  ASSERT_EQ(decoder->read(again.data(), again.size()), again.size());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), all.begin()));
  EXPECT_FALSE(decoder->seek(500)) << "other frames are reached by reading";
}

TEST(SoundReader, WhatItCannotReadIsRefusedWithOneLine) {
  REQUIRE_FFMPEG();
  ScratchDir dir;
  video_tests::write_wav(dir / "in.wav", sweep(22050), 22050, 1);
  convert(dir / "in.wav", dir / "whole.m4a", {"-c:a", "aac"});
  // A video without any sound track.
  convert({}, dir / "picture.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=1", "-c:v", "libx264"});
  const std::string whole = testing_support::slurp(dir / "whole.m4a");
  // ffmpeg puts an MP4 file's index at the end by default, so the first third lacks it. The
  // temporary stream closes at the end of the statement, before the file is opened for reading.
  std::ofstream(dir / "cut.m4a", std::ios::binary) << whole.substr(0, whole.size() / 3);
  std::ofstream(dir / "text.mp3") << "not a sound file\n";
  std::ofstream(dir / "empty.opus").flush();
  struct Case {
    const char* file;
    bool recognised;
  };
  for (const Case& c : {Case{"picture.mp4", false}, Case{"cut.m4a", false}, Case{"text.mp3", false},
                        Case{"empty.opus", false}, Case{"missing.m4a", false}}) {
    std::string error;
    // Starts as the opposite of what is expected, so the call has to set it.
    bool recognised = true;
    std::unique_ptr<sources::Decoder> decoder(
        sources::open_av_decoder((dir / c.file).string(), error, recognised));
    EXPECT_EQ(decoder, nullptr) << c.file;
    EXPECT_FALSE(error.empty()) << c.file;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.file << ": " << error;
    EXPECT_EQ(recognised, c.recognised) << c.file << ": " << error;
  }
}

#ifndef TORMELD_SANITIZED
// 20 minutes of AAC (one encoded piece repeated) decode with the memory in use
// growing by far less than the decoded samples would take (100 MB).
TEST(SoundReader, ALongFileStreamsInBoundedMemory) {
  REQUIRE_FFMPEG();
  ScratchDir dir;
  video_tests::write_wav(dir / "in.wav", sweep(10 * 22050), 22050, 1);
  convert(dir / "in.wav", dir / "piece.aac", {"-c:a", "aac", "-b:a", "32k"});
  // The 10-second piece plays once and is repeated 119 times: 1200 seconds, copied without
  // encoding again.
  convert({}, dir / "long.m4a", {"-stream_loop", "119", "-i", (dir / "piece.aac").string(), "-c", "copy"});
  std::string error;
  auto source = sources::open_sound_file(open(dir / "long.m4a"), "long.m4a", error);
  ASSERT_NE(source, nullptr) << error;
  rusage before = {}, after = {};
  // Taken after opening, so only the growth during streaming counts. ru_maxrss is a peak that
  // never falls, so one reading at the end catches a passing bulge too.
  getrusage(RUSAGE_SELF, &before);
  std::vector<int16_t> block(22050);
  uint64_t heard = 0;
  // One second a block for 21 minutes, which runs a minute past the end of the sound.
  for (uint64_t first = 0; first < 21 * 60 * 22050u; first += block.size()) {
    source->render(first, block.data(), block.size());
    for (int16_t v : block) heard += v != 0 ? 1 : 0;
  }
  getrusage(RUSAGE_SELF, &after);
  // A minute short of the full 20 allows for samples that are truly zero, such as some at the
  // sweep's crossings.
  EXPECT_GT(heard, 19 * 60 * 22050u) << "the whole file is heard";
  // Linux counts ru_maxrss in kilobytes, so the limit is 32 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB more at the peak";
}
#endif

}  // namespace
