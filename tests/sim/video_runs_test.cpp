// tormeld-sim --video, read back with FFmpeg's own ffprobe and ffmpeg.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sim/video_helpers.h"
#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::run_sim;
using testing_support::ScratchDir;
using video_tests::decode;
using video_tests::probe;
using video_tests::sound;
using video_tests::stream_field;
using video_tests::tool;
using video_tests::write_wav;

// The time one block of 512 samples lasts, about 23.22 ms, which makes 43.07 blocks a second.
// Without --video-fps the tests expect one video frame a block, so frame k belongs at k *
// block_seconds.
constexpr double block_seconds = 512.0 / 22050.0;

// 1 kHz at half scale for `seconds`, starting at each of `starts` (samples at 22050 Hz).
std::vector<int16_t> bursts(std::size_t length, const std::vector<std::size_t>& starts, double seconds) {
  // Everything outside the bursts stays zero, and a burst that would pass the end is cut at
  // `length`. The burst's length is truncated to whole samples: 0.15 s is 3307.5, so 3307. Each
  // burst starts at phase 0, so its first sample is 0 and its second already about 4498.
  std::vector<int16_t> s(length, 0);
  for (std::size_t start : starts)
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * 22050) && start + i < length; ++i)
      s[start + i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 22050));
  return s;
}

// Presentation times of every decoded frame of a stream, in order.
std::vector<double> frame_times(const fs::path& file, const std::string& kind) {
  // ffprobe decodes the stream and prints one time a line. A stream without frames gives an empty
  // vector, so callers check the size or emptiness before using front() or back().
  std::string out = probe(file, {"-select_streams", kind, "-show_entries", "frame=pts_time", "-of",
                                 "default=noprint_wrappers=1:nokey=1"});
  std::vector<double> times;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stod(line));
  return times;
}

// Passthrough hands on each decoded frame once, neither repeated nor dropped to even out the rate.
// That lets the tests find frame k at byte k * frame size and pair it with entry k of frame_times.
// A PNG shot read this way is a single frame in the same layout.
std::string pictures(const fs::path& file, const std::string& format) {
  return decode(file, {"-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", format});
}

// One output file and what ffprobe should report of it. The name's extension chooses the
// container, and the name also labels the test instance; args are added to the command line that
// the cases share.
struct Layout {
  const char* name;
  std::vector<std::string> args;
  const char* video_codec;
  const char* pix_fmt;
  int width, height;
  const char* colour_space;
  const char* audio_codec;
  int audio_rate;
  double tick;  // the container's timestamp resolution
};

// GoogleTest finds this by argument lookup and uses it to show a parameter in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class VideoLayout : public testing::TestWithParam<Layout> {};

// Renders one sound into the container of the case, checks the stream properties, then the times:
// the number of video frames, each frame's place on the block grid, and a sound track that starts
// at 0.
TEST_P(VideoLayout, StreamsFramesAndTimestamps) {
  REQUIRE_VIDEO();
  const Layout& c = GetParam();
  ScratchDir dir;
  const std::size_t samples = 22050 * 2 + 100;  // the last block is partly silence
  write_wav(dir / "in.wav", bursts(samples, {0}, 2.0), 22050, 1);
  fs::path out = dir / c.name;
  std::vector<std::string> args = {
      "--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video", out.string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto r = run_sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";

  EXPECT_EQ(stream_field(out, "v", "codec_name"), c.video_codec);
  EXPECT_EQ(stream_field(out, "v", "pix_fmt"), c.pix_fmt);
  EXPECT_EQ(stream_field(out, "v", "width"), std::to_string(c.width));
  EXPECT_EQ(stream_field(out, "v", "height"), std::to_string(c.height));
  EXPECT_EQ(stream_field(out, "v", "color_space"), c.colour_space);
  EXPECT_EQ(stream_field(out, "a", "codec_name"), c.audio_codec);
  EXPECT_EQ(stream_field(out, "a", "sample_rate"), std::to_string(c.audio_rate));

  std::vector<double> times = frame_times(out, "v");
  // A partly filled last block still gets its frame, so the division rounds up: 44200 samples are
  // 86.3 blocks, which gives 87 frames.
  const std::size_t expected = (samples + 511) / 512;
  ASSERT_EQ(times.size(), expected);
  // A container rounds a time to its own tick, so it may be off by half of one; the extra
  // microsecond covers the six decimals ffprobe prints. In WebM, frame 1 belongs at 23.22 ms and
  // is stored as 23 ms, within the 0.5 ms allowed.
  for (std::size_t k = 0; k < times.size(); ++k)
    ASSERT_NEAR(times[k], static_cast<double>(k) * block_seconds, c.tick / 2 + 1e-6) << "frame " << k;
  std::vector<double> audio = frame_times(out, "a");
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(audio.front(), 0.0, 1e-6) << "the sound starts at 0 too";
}

// The sizes follow from the 640 x 480 screen: scale 2 when nothing is asked, scale 1, or a fitted
// 1920 x 1080. The scale 1 files in YUV are expected with smpte170m and the larger ones with
// bt709, while Matroska keeps RGB planes. Opus is listed at 48000 Hz because it does not run at
// 22050.
INSTANTIATE_TEST_SUITE_P(
    Containers, VideoLayout,
    testing::Values(
        Layout{"two.mp4", {}, "h264", "yuv420p", 1280, 960, "bt709", "aac", 22050, 1 / 22050.0},
        Layout{"one.mp4",
               {"--video-scale", "1"},
               "h264",
               "yuv420p",
               640,
               480,
               "smpte170m",
               "aac",
               22050,
               1 / 22050.0},
        Layout{"full.mp4",
               {"--video-scale", "1", "--video-chroma", "444"},
               "h264",
               "yuv444p",
               640,
               480,
               "smpte170m",
               "aac",
               22050,
               1 / 22050.0},
        Layout{"hd.mp4",
               {"--video-fit", "1920x1080"},
               "h264",
               "yuv420p",
               1920,
               1080,
               "bt709",
               "aac",
               22050,
               1 / 22050.0},
        Layout{"two.webm", {}, "vp9", "yuv420p", 1280, 960, "bt709", "opus", 48000, 0.001},
        Layout{"one.mkv", {"--video-scale", "1"}, "h264", "gbrp", 640, 480, "gbr", "flac", 22050, 0.001}),
    [](const testing::TestParamInfo<Layout>& info) {
      // GoogleTest allows letters, digits and underscores in instance names, so "two.mp4" becomes
      // "two_mp4". Names have to stay distinct after this change.
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// At an upload frame rate, output frame j (at j / fps s) shows the block being
// heard then: each burst's block shows first in the first frame at or after
// the block's start, less than one output frame later.
TEST(VideoSync, OtherFrameRatesShowTheBlockBeingHeard) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  const std::vector<std::size_t> blocks = {40, 141, 243};
  std::vector<std::size_t> starts;
  // Each burst begins 64 samples (2.9 ms) into its block, so a small shift of the sound does not
  // move its onset into the block before. Block 40 gives sample 20544. The bursts last about 6.5
  // blocks and lie some 100 blocks apart, so they do not overlap.
  for (std::size_t b : blocks) starts.push_back(b * 512 + 64);
  write_wav(dir / "in.wav", bursts(300 * 512, starts, 0.15), 22050, 1);
  struct Case {
    const char* file;
    const char* fps;
    double rate;
  };
  for (const Case& c : {Case{"r30.mkv", "30", 30}, Case{"r60.mkv", "60", 60}, Case{"r30.mp4", "30", 30},
                        Case{"r24.webm", "24000/1001", 24000 / 1001.0}}) {
    fs::path out = dir / c.file;
    auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                      out.string(), "--video-scale", "1", "--video-fps", c.fps});
    ASSERT_EQ(r.status, 0) << r.err;
    // ffprobe reports a rate as a fraction, so "30" is expected as "30/1" while "24000/1001" is
    // compared as it stands.
    EXPECT_EQ(stream_field(out, "v", "avg_frame_rate"),
              std::string(c.fps) + (std::string(c.fps).find('/') == std::string::npos ? "/1" : ""));
    std::vector<double> times = frame_times(out, "v");
    // The last output frame may cover less than its full time, so the count rounds up. The 300
    // blocks last 6.966 s: 208.98 gives 209 frames at 30 a second, 167.02 gives 168 at 24000/1001.
    // Taking off 1e-9 keeps a product that should be whole from being pushed up by floating-point
    // error.
    ASSERT_EQ(times.size(), std::size_t(std::ceil(300 * block_seconds * c.rate - 1e-9))) << c.file;
    for (std::size_t j = 0; j < times.size(); ++j)
      ASSERT_NEAR(times[j], j / c.rate, 0.6e-3)  // .webm: whole milliseconds
          << c.file << " " << j;
    std::string gray = pictures(out, "gray");
    const std::size_t size = 640 * 480;
    ASSERT_EQ(gray.size(), times.size() * size);
    // Tells whether frame k differs visibly from the one before it, so k must be at least 1. It
    // looks at rows 100 to 439, and a grey level has to move by more than 40, which passes over
    // the small errors of lossy coding.
    auto changed = [&](std::size_t k) {
      for (std::size_t i = 100 * 640; i < 440 * 640; ++i)
        if (std::abs(int(uint8_t(gray[k * size + i])) - int(uint8_t(gray[(k - 1) * size + i]))) > 40)
          return true;
      return false;
    };
    for (std::size_t n = 0; n < blocks.size(); ++n) {
      const double block_start = blocks[n] * block_seconds;
      // The search begins 0.3 s before the block, long after the previous burst has ended, so that
      // an early picture is found too and fails the check below. Block 40 starts at 0.9288 s, so
      // at 30 frames a second it begins at frame 18.
      std::size_t k = std::size_t((block_start - 0.3) * c.rate);
      while (k < times.size() && !changed(k)) ++k;
      ASSERT_LT(k, times.size()) << c.file << ": burst " << n << " never shows";
      // For block 40 at 30 frames a second the first frame at or after 0.9288 s is frame 28, at
      // 0.9333 s, 4.5 ms later. The millisecond of slack on both sides covers containers that
      // store whole milliseconds.
      EXPECT_GE(times[k], block_start - 1e-3)
          << c.file << ": burst " << n << " shows before its block is heard";
      EXPECT_LT(times[k] - block_start, 1 / c.rate + 1e-3) << c.file << ": burst " << n << " shows late";
    }
    const std::vector<int16_t> heard = sound(out, 22050, 1);
    // The onset is the first sample of at least 4000, a quarter of the burst's peak, which the
    // original reaches on its second sample. The search starts 2000 samples early so that sound
    // arriving too soon is noticed as well.
    std::size_t s = starts[1] - 2000;
    while (s < heard.size() && std::abs(heard[s]) < 4000) ++s;
    // The 64 samples allowed are 2.9 ms, far less than a block, so a track shifted by one block
    // (512 samples) fails.
    EXPECT_NEAR(double(s), double(starts[1]), 64) << c.file << ": the sound keeps its time";
  }
}

// Compressed input read through FFmpeg: the encoder's start padding is
// dropped, so each burst is heard in the track at its time in the original and
// shows in the frame of its block, also in the fitted 3D-grid upload format.
TEST(VideoSync, CompressedInputKeepsItsTime) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  const std::vector<std::size_t> blocks = {40, 141, 243};
  std::vector<std::size_t> starts;
  for (std::size_t b : blocks) starts.push_back(b * 512 + 64);
  write_wav(dir / "in.wav", bursts(300 * 512, starts, 0.15), 22050, 1);
  struct Case {
    const char* input;
    std::vector<std::string> encode;
    const char* output;
    std::vector<std::string> args;
    int width, height;
    double rate;
  };
  // Without --video-fps there is one frame a block, so the rate is the inverse of the block time,
  // about 43.07.
  const double native = 1 / block_seconds;
  // The first two cases check AAC and MP3 input at the block rate in lossless files. The third
  // also changes the input rate, the screen mode, the picture size and the frame rate, and goes
  // through a lossy MP4.
  for (const Case& c :
       {Case{"in.m4a",
             {"-ar", "44100", "-ac", "2", "-c:a", "aac"},
             "m4a.mkv",
             {"--video-scale", "1"},
             640,
             480,
             native},
        Case{"in.mp3",
             {"-ar", "44100", "-c:a", "libmp3lame"},
             "mp3.mkv",
             {"--video-scale", "1"},
             640,
             480,
             native},
        Case{"in.m4a",
             {"-ar", "48000", "-ac", "2", "-c:a", "aac"},
             "fit.mp4",
             {"--video-fit", "1920x1080", "--mode", "7", "--sensitivity", "auto", "--video-fps", "30"},
             1920,
             1080,
             30}}) {
    const fs::path input = dir / c.input, out = dir / c.output;
    // The -y matters because two cases write the same in.m4a in one scratch directory; without it
    // ffmpeg would not replace the file of the earlier case.
    std::vector<std::string> encode = {"-v", "error", "-y", "-i", (dir / "in.wav").string()};
    encode.insert(encode.end(), c.encode.begin(), c.encode.end());
    encode.push_back(input.string());
    auto made = testing_support::run_program(tool("ffmpeg"), encode);
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> args = {"--mic",   input.string(), "--dir", dir.path().string(),
                                     "--video", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run_sim(args);
    ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;

    const std::vector<double> times = frame_times(out, "v");
    const std::string rgb = pictures(out, "rgb24");  // the 3D grid is blue on dark blue
    const std::size_t size = std::size_t(c.width) * std::size_t(c.height) * 3;
    ASSERT_EQ(rgb.size(), times.size() * size) << c.output;
    // Compares the colour components one by one, since blue counts little in a grey value and a
    // change from dark blue to blue could stay below the threshold. The range from 10% to 80% of
    // the frame's bytes is rows 48 to 383 of 480, or 108 to 863 of 1080. Again k must be at least
    // 1.
    auto changed = [&](std::size_t k) {
      for (std::size_t i = size / 10; i < size * 8 / 10; ++i)
        if (std::abs(int(uint8_t(rgb[k * size + i])) - int(uint8_t(rgb[(k - 1) * size + i]))) > 40)
          return true;
      return false;
    };
    const std::vector<int16_t> heard = sound(out, 22050, 1);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
      const double block_start = blocks[n] * block_seconds;
      std::size_t k = std::size_t((block_start - 0.3) * c.rate);
      while (k < times.size() && !changed(k)) ++k;
      ASSERT_LT(k, times.size()) << c.output << ": burst " << n << " never shows";
      EXPECT_GE(times[k], block_start - 1e-3) << c.output << ": burst " << n << " shows before it is heard";
      EXPECT_LT(times[k] - block_start, 1 / c.rate + 1e-3) << c.output << ": burst " << n << " shows late";
      // Padding left in would show here: 1024 samples at 44100 Hz, a usual AAC encoder delay,
      // become 512 at 22050 Hz, eight times the 64 allowed. Each burst is measured, so a drift
      // that grows along the file is caught too.
      std::size_t s = starts[n] - 2000;
      while (s < heard.size() && std::abs(heard[s]) < 4000) ++s;
      EXPECT_NEAR(double(s), double(starts[n]), 64)
          << c.output << ": burst " << n << " is heard out of its time";
    }
  }
}

// A GIF holds the screen's 16 colours exactly, also across a colour change,
// and its delays of 2 and 3 centiseconds keep it at 22050 / 512 frames a second.
TEST(VideoGif, ColoursAreExactAndDelaysKeepInStep) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  dir.write("s", "f30 key C\n");  // another bar colour
  // The key comes at frame 30, so the shots of frames 20 and 70 lie on either side of the colour
  // change. There is no --mic here; --frames sets the length.
  auto r = run_sim({"--dir", dir.path().string(), "--frames", "100", "--script", (dir / "s").string(),
                    "--shot", "20:" + (dir / "a.png").string(), "--shot", "70:" + (dir / "b.png").string(),
                    "--video", (dir / "clip.gif").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stream_field(dir / "clip.gif", "v", "width"), "640") << "scale 1 unless asked";
  const std::size_t frame = 640 * 480 * 3;
  const std::string rgb = pictures(dir / "clip.gif", "rgb24");
  ASSERT_EQ(rgb.size(), 100 * frame);
  const std::string a = pictures(dir / "a.png", "rgb24"), b = pictures(dir / "b.png", "rgb24");
  // Makes sure the script really changed the picture; two equal shots would let the comparisons
  // below pass without testing a colour change.
  EXPECT_NE(a, b);
  // Shots count frames from 1 and the raw bytes from 0, so the shot of frame 20 is compared with
  // the bytes at 19 * frame.
  EXPECT_TRUE(rgb.compare(19 * frame, frame, a) == 0) << "frame 20 is not its shot";
  EXPECT_TRUE(rgb.compare(69 * frame, frame, b) == 0) << "frame 70 is not its shot";
  const std::vector<double> times = frame_times(dir / "clip.gif", "v");
  ASSERT_EQ(times.size(), 100u);
  // A block lasts 2.322 cs and a GIF delay is whole centiseconds, so neither 2 nor 3 alone would
  // keep time. Ideal times of 2.32, 4.64 and 6.97 cs round to 2, 5 and 7, giving delays of 2, 3
  // and 2. Each time stays within half a centisecond of its block, which shows that rounding
  // errors do not add up.
  for (std::size_t k = 1; k < times.size(); ++k) {
    const long delay = std::lround((times[k] - times[k - 1]) * 100);
    ASSERT_TRUE(delay == 2 || delay == 3) << k << ": " << delay << " cs";
    ASSERT_NEAR(times[k], k * block_seconds, 0.005 + 1e-9) << k;
  }
  // These options do not go with a GIF. The run must refuse them with status 2, the status these
  // tests expect for a bad command line, and leave no file behind.
  for (const std::vector<std::string>& refused : {std::vector<std::string>{"--video-fit", "1280x720"},
                                                  {"--video-quality", "10"},
                                                  {"--video-chroma", "444"}}) {
    std::vector<std::string> args = {"--dir", dir.path().string(), "--frames",
                                     "5",     "--video",           (dir / "no.gif").string()};
    args.insert(args.end(), refused.begin(), refused.end());
    EXPECT_EQ(run_sim(args).status, 2) << refused[0];
    EXPECT_FALSE(dir.exists("no.gif"));
  }
}

// --video-each: one run a file, a failure of one not stopping the others.
TEST(VideoEach, RendersEveryFileAndSaysWhichFailed) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  fs::create_directory(dir / "out");
  write_wav(dir / "a.wav", bursts(20 * 512, {0}, 0.1), 22050, 1);
  // The 15360 values are taken as stereo, so they make 7680 sample frames at 44100 Hz, 0.174 s or
  // 7.5 blocks; hence the 8 video frames expected below, not 30.
  write_wav(dir / "b.wav", bursts(30 * 512, {0}, 0.1), 44100, 2);
  dir.write("bad.wav", "not a sound file");
  const std::string out = (dir / "out").string();
  // The unreadable file stands between two good ones, so b.mkv can exist only if the run went on
  // after the failure. An option after the file names is still accepted as an option.
  auto r = run_sim({"--dir", dir.path().string(), "--video-each", out, "--video-each-type", "mkv",
                    (dir / "a.wav").string(), (dir / "bad.wav").string(), (dir / "b.wav").string(), "--mode",
                    "7"});
  // Status 1 reports that some file failed, as against 2 for a command line refused before
  // anything is rendered. The set of names below also shows that the failed file left no output
  // behind.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("2 of 3 videos written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("failed: '" + (dir / "bad.wav").string() + "'"), std::string::npos) << r.err;
  EXPECT_EQ(testing_support::names_in(dir / "out"), (std::set<std::string>{"a.mkv", "b.mkv"}));
  EXPECT_EQ(frame_times(dir / "out/a.mkv", "v").size(), 20u);
  EXPECT_EQ(frame_times(dir / "out/b.mkv", "v").size(), 8u) << "each run as long as its file";

  // Without --video-each-type the output is an MP4, written next to the files of the run before.
  r = run_sim({"--dir", dir.path().string(), "--video-each", out, (dir / "a.wav").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("out/a.mp4"));
  // Refused in turn: a directory that does not exist, no input files, an unknown type, an option
  // that does not go with --video-each, and two spellings of one input, which would both be
  // written to a.mp4. Each is to be told in a single line.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--video-each", (dir / "none").string(), (dir / "a.wav").string()},
        {"--video-each", out},
        {"--video-each", out, "--video-each-type", "avi", (dir / "a.wav").string()},
        {"--video-each", out, "--trace", "t", (dir / "a.wav").string()},
        {"--video-each", out, (dir / "a.wav").string(), (dir / "out/../a.wav").string()}}) {
    auto bad = run_sim(refused);
    EXPECT_EQ(bad.status, 2) << testing::PrintToString(refused);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  }
}

// A clip is the same frames and samples as the whole video, from the block
// that begins at or after the start.
TEST(VideoClip, IsTheWholeVideosFramesAndSoundFromItsStartBlock) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(300 * 512, {40 * 512 + 64, 140 * 512 + 64, 240 * 512 + 64}, 0.15), 22050,
            1);
  // Renders the one input with extra options and returns the output's path. The names end in .mkv,
  // which is lossless here, so a clip can be compared with the whole byte for byte. A second call
  // with the same name replaces the file, so its contents have to be read before the next call.
  auto make = [&](const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "--mic",   (dir / "in.wav").string(), "--dir",         dir.path().string(),
        "--video", (dir / name).string(),     "--video-scale", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run_sim(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir / name;
  };
  const fs::path whole = make("whole.mkv", {});
  const std::string all = pictures(whole, "gray");
  const std::vector<int16_t> all_sound = sound(whole, 22050, 1);
  const std::size_t size = 640 * 480;
  ASSERT_EQ(all.size(), 300 * size);
  struct Case {
    std::vector<std::string> args;
    // The block the clip starts at and the number of blocks in it, both rounded up from the times
    // asked for. 4.5 s is block 193.8, so the clip starts at 194 and the remaining 106 of 300
    // follow; a duration of 1 s is 43.07 blocks, so 44.
    std::size_t first, count;
  };
  // 2 s is block 86.13: the clip starts at block 87; 3 s are 129.2 blocks: 130.
  for (const Case& c :
       {Case{{"--video-start", "2", "--video-duration", "0:03"}, 87, 130},
        Case{{"--video-start", "0:04.5"}, 194, 106}, Case{{"--video-duration", "1"}, 0, 44}}) {
    const fs::path clip = make("clip.mkv", c.args);
    const std::string frames = pictures(clip, "gray");
    ASSERT_EQ(frames.size(), c.count * size) << testing::PrintToString(c.args);
    EXPECT_TRUE(frames == all.substr(c.first * size, c.count * size)) << testing::PrintToString(c.args);
    const std::vector<double> times = frame_times(clip, "v");
    ASSERT_FALSE(times.empty());
    // The clip's own clock starts at 0; the times of the whole video are not carried over.
    EXPECT_NEAR(times.front(), 0.0, 1e-6);
    const std::vector<int16_t> heard = sound(clip, 22050, 1);
    // This check has to come before std::equal, which takes its length from `heard` and would
    // otherwise run on in all_sound. A clip from block 87 is compared from sample 87 * 512 =
    // 44544.
    ASSERT_EQ(heard.size(), c.count * 512) << testing::PrintToString(c.args);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), all_sound.begin() + std::ptrdiff_t(c.first * 512)))
        << "the sound is cut at the clip's first block";
  }
}

// For each burst: 0 <= its onset in the sound track - the time of the first
// frame that shows it < one block.
class VideoSync : public testing::TestWithParam<const char*> {};

// Runs once for each container at the block rate. For each burst it finds the first frame where
// the picture moves and the first loud sample in the sound, then compares the two times, so
// picture and sound are held against each other and not just against the input.
TEST_P(VideoSync, EachBurstShowsInTheFrameOfItsBlock) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  const std::vector<std::size_t> blocks = {40, 140, 240};
  std::vector<std::size_t> starts;
  for (std::size_t b : blocks) starts.push_back(b * 512 + 64);
  write_wav(dir / "in.wav", bursts(300 * 512, starts, 0.15), 22050, 1);
  fs::path out = dir / GetParam();
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video", out.string(),
                    "--video-scale", "1"});
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<double> times = frame_times(out, "v");
  std::string gray = pictures(out, "gray");
  const std::size_t size = 640 * 480;
  ASSERT_EQ(gray.size(), times.size() * size);
  // The graph area above the bars' base line, which moves only with sound.
  auto area = [&](std::size_t k) { return gray.substr(k * size + 100 * 640, 340 * 640); };
  // The lossless file can be compared exactly, so there the smallest change counts; in the lossy
  // ones a grey level has to move by more than 40. The parameter is a C string, so it is compared
  // through std::string, by its text and not its address.
  auto changed = [&](std::size_t k) {
    if (GetParam() == std::string("sync.mkv")) return area(k) != area(k - 1);
    std::string a = area(k), b = area(k - 1);
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i])) > 40)
        return true;
    return false;
  };

  std::vector<int16_t> heard = sound(out, 22050, 1);
  std::vector<double> audio_times = frame_times(out, "a");
  ASSERT_FALSE(audio_times.empty());
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    // There is one frame a block here, so a block number serves as a frame number. Starting 15
    // frames (0.35 s) early lets a picture that comes too soon be found.
    std::size_t k = blocks[n] - 15;
    while (k < times.size() && !changed(k)) ++k;
    ASSERT_LT(k, times.size()) << "burst " << n << " never shows";
    std::size_t s = starts[n] - 2000;
    while (s < heard.size() && std::abs(heard[s]) < 4000) ++s;
    // The decoded samples count from the track's first frame, so that frame's time is added to put
    // the onset on the same clock as the pictures.
    double onset = audio_times.front() + static_cast<double>(s) / 22050;
    double lead = onset - times[k];
    // The burst starts 64 samples into its block, so with exact timing the sound follows its frame
    // by about 3 ms. A negative lead means the picture came after the sound; a lead of a block or
    // more means it came at least one frame too early.
    EXPECT_GE(lead, 0.0) << "burst " << n << ": picture at " << times[k] << " s, sound at " << onset << " s";
    EXPECT_LT(lead, block_seconds) << "burst " << n << ": picture at " << times[k] << " s, sound at "
                                   << onset;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoSync, testing::Values("sync.mp4", "sync.webm", "sync.mkv"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Keeps the part after the dot, as "mp4" from "sync.mp4", because a dot
                           // is not allowed in an instance name.
                           std::string name = info.param;
                           return name.substr(name.find('.') + 1);
                         });

// A lossless video holds exactly the screens the shots hold, across a change
// of mode made by the script in mid-file; a fitted picture is the same
// screen scaled, on black.
// A screen shown filled into a picture: how it compares with the shot.
struct Fill {
  // The size of the whole picture, the size of the scaled screen in it and that screen's top left
  // corner, all in picture pixels. What lies outside the shown rectangle is border.
  int width, height, shown_w, shown_h, left, top;
  // The size of one rgb24 frame, three bytes a pixel: 2764800 for 1280 x 720.
  std::size_t frame_bytes() const { return static_cast<std::size_t>(width) * height * 3; }
};
struct Likeness {
  std::size_t border_lit = 0;       // border pixels not black
  int worst_from_area_average = 0;  // largest difference of a component
  double mean_from_nearest = 0;     // mean absolute difference of a component
};

// Nearest neighbour blurs nothing, so it is the reference for "sharp": the
// filled picture may differ from it only along the edges of screen pixels.
constexpr double nearest_tolerance = 6.0;

// Compares the first frame in `picture` with a 640 x 480 shot, both rgb24. For each pixel of the
// shown area it works out two references from the shot, the average of the area covered and the
// nearest screen pixel; border pixels are just tested for black. The caller has to pass at least
// f.frame_bytes() bytes.
Likeness likeness(const std::string& picture, const std::string& shot, const Fill& f) {
  Likeness l;
  double total = 0;
  auto at = [&shot](int sx, int sy, int c) {
    return static_cast<uint8_t>(shot[(static_cast<std::size_t>(sy) * 640 + sx) * 3 + c]);
  };
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const auto* got =
          reinterpret_cast<const uint8_t*>(&picture[(static_cast<std::size_t>(y) * f.width + x) * 3]);
      // Position within the shown screen; a negative value, or one at or past the shown size,
      // means the pixel belongs to the border.
      const int u = x - f.left, v = y - f.top;
      if (u < 0 || v < 0 || u >= f.shown_w || v >= f.shown_h) {
        // The condition adds 1 for a pixel with any component lit, so this counts pixels, not
        // components.
        l.border_lit += got[0] != 0 || got[1] != 0 || got[2] != 0;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        // The area [u, u+1) x [v, v+1) in screen pixels of size shown / 640.
        double sum = 0;
        // The stretch of the screen this picture pixel covers. With 960 pixels shown for 640,
        // pixel u = 1 covers 0.667 to 1.333, so it takes a third of a pixel from column 0 and a
        // third from column 1, and the average weighs them equally.
        const double x0 = u * 640.0 / f.shown_w, x1 = (u + 1) * 640.0 / f.shown_w;
        const double y0 = v * 480.0 / f.shown_h, y1 = (v + 1) * 480.0 / f.shown_h;
        // Visits the screen pixels that the area touches, each weighted by the size of its
        // overlap. The bounds of 480 and 640 keep a y1 or x1 that was rounded up from reading past
        // the shot.
        for (int sy = int(y0); sy < y1 && sy < 480; ++sy)
          for (int sx = int(x0); sx < x1 && sx < 640; ++sx)
            sum += (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                   (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy)) * at(sx, sy, c);
        const double area = (x1 - x0) * (y1 - y0);
        l.worst_from_area_average =
            std::max(l.worst_from_area_average, int(std::lround(std::abs(sum / area - got[c]))));
        // The nearest screen pixel is the one under the centre of the picture pixel: with 960
        // shown for 640, u = 0 falls at 0.33 in column 0, and u = 1 at 1.0 in column 1.
        total += std::abs(int(got[c]) -
                          int(at(int((u + 0.5) * 640 / f.shown_w), int((v + 0.5) * 480 / f.shown_h), c)));
      }
    }
  // The mean is over the components of the shown area alone; counting the black border would make
  // a blurred screen look closer than it is.
  l.mean_from_nearest = total / (3.0 * f.shown_w * f.shown_h);
  return l;
}

// FFmpeg is in modules loaded for a video or a compressed sound file only:
// other runs pay nothing for it.
TEST(VideoModule, OnlyAVideoOrACompressedFileLoadsFfmpeg) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  write_wav(dir / "in.wav", bursts(22050, {0}, 0.1), 22050, 1);
  auto made = testing_support::run_program(tool("ffmpeg"), {"-v", "error", "-i", (dir / "in.wav").string(),
                                                            "-c:a", "aac", (dir / "in.m4a").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string sim = testing_support::sim_path().string(), d = dir.path().string();
  // The arguments are one string because the shell splits them, which relies on the scratch path
  // having no spaces. `video` and `reader` say which of the two modules the run should load.
  struct Case {
    std::string args;
    bool video, reader;
  };
  // The WAV cases expect no reader module, and the last one shows that a WAV together with a video
  // loads the video module alone.
  for (const Case& c :
       {Case{"--help", false, false}, Case{"--frames 1 --dir " + d, false, false},
        Case{"--frames 1 --dir " + d + " --mic " + d + "/in.wav", false, false},
        Case{"--frames 1 --dir " + d + " --mic " + d + "/in.m4a", false, true},
        Case{"--frames 1 --dir " + d + " --video " + d + "/v.mkv", true, false},
        Case{"--frames 1 --dir " + d + " --mic " + d + "/in.wav --video " + d + "/w.mkv", true, false}}) {
    // The dynamic loader names every library it opens.
    auto r = testing_support::run_program("/bin/sh", {"-c", "LD_DEBUG=files exec " + sim + " " + c.args});
    // The loader's listing shares standard error with the program's messages and is long, so the
    // failure message shows just its beginning.
    ASSERT_EQ(r.status, 0) << c.args << r.err.substr(0, 2000);
    // Either module brings in libavcodec, so it should appear when at least one of them is
    // expected and be absent otherwise.
    EXPECT_EQ(r.err.find("libavcodec") != std::string::npos, c.video || c.reader) << c.args;
    EXPECT_EQ(r.err.find("tormeld-sim-video.so") != std::string::npos, c.video) << c.args;
    EXPECT_EQ(r.err.find("tormeld-sound-reader.so") != std::string::npos, c.reader) << c.args;
  }
}

// A compressed file that cannot be read stops the run as an unreadable WAV
// does: the same status, one line naming the file.
TEST(VideoModule, AnUnreadableCompressedFileIsOneLine) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  write_wav(dir / "in.wav", bursts(22050, {0}, 0.1), 22050, 1);
  // A second of plain grey without a sound track: a valid media file that still has nothing to
  // hear.
  auto made = testing_support::run_program(
      tool("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=1", "-c:v", "libx264",
                       (dir / "picture.mp4").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  dir.write("noise.wav", "RIFF and nothing more");
  const std::string whole = testing_support::slurp(dir / "picture.mp4");
  // ffmpeg puts an MP4's index at the end unless told otherwise, so the first half of the file
  // lacks what is needed to find its streams.
  dir.write("cut.m4a", whole.substr(0, whole.size() / 2));
  // The broken WAV sets the reference: its status is not fixed here beyond being other than 0, and
  // the compressed files have to end with the same one.
  const auto wav =
      run_sim({"--frames", "1", "--dir", dir.path().string(), "--mic", (dir / "noise.wav").string()});
  ASSERT_NE(wav.status, 0);
  // Each file is tried with and without a video, where "" stands for no --video option. With one,
  // the failure must not leave a v.mp4 behind.
  for (const char* file : {"picture.mp4", "cut.m4a"})
    for (const char* video : {"", "v.mp4"}) {
      std::vector<std::string> args = {"--frames",          "1",     "--dir",
                                       dir.path().string(), "--mic", (dir / file).string()};
      if (*video != 0) args.insert(args.end(), {"--video", (dir / video).string()});
      const auto r = run_sim(args);
      EXPECT_EQ(r.status, wav.status) << file << " " << video;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find("cannot read sound file"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(dir / "v.mp4"));
    }
}

// With a video the menu bar is off unless --menu shown or --no-mouse is given. The trace goes to
// standard output with a line a frame, and the menu field is checked on each line, so a bar that
// showed on the first frame and then went away would fail.
TEST(VideoFrames, HaveNoMenuBarFromTheFirstUnlessItIsAskedFor) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  struct Case {
    std::vector<std::string> args;
    long menu;
  };
  for (const Case& c :
       {Case{{}, 0}, Case{{"--menu", "shown"}, 1}, Case{{"--menu", "hidden"}, 0}, Case{{"--no-mouse"}, 1}}) {
    std::vector<std::string> args = {"--dir",   dir.path().string(),     "--frames", "3", "--trace", "-",
                                     "--video", (dir / "v.mkv").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run_sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& frame : testing_support::lines_of(r.out))
      EXPECT_EQ(testing_support::int_field(frame, "menu"), c.menu) << testing::PrintToString(c.args);
  }
}

// Compares video frames with PNG shots taken in the same run, before and after a click that
// changes the mode, first at scale 1, where the bytes must be equal, then fitted into 1280 x 720,
// where the expected picture is computed from the shot.
TEST(VideoFrames, LosslessFramesAreTheShotsAndShowAModeChange) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  // The tone lasts for all 100 blocks, so the compared frames show sound and not an idle screen,
  // and the file's length sets the number of frames.
  write_wav(dir / "in.wav", bursts(100 * 512, {0}, 100 * block_seconds), 22050, 1);
  dir.write("s", "f40 click left 50 69\n");
  std::vector<std::string> common = {"--mic",    (dir / "in.wav").string(),
                                     "--dir",    dir.path().string(),
                                     "--script", (dir / "s").string(),
                                     "--shot",   "20:" + (dir / "a.png").string(),
                                     "--shot",   "70:" + (dir / "b.png").string(),
                                     "--trace",  (dir / "t").string(),
                                     "--menu",   "shown"};  // the script clicks on the bar
  // A copy, because the second run below starts again from the same common options with another
  // --video.
  auto args = common;
  args.insert(args.end(), {"--video", (dir / "one.mkv").string(), "--video-scale", "1"});
  auto r = run_sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  auto trace = testing_support::lines_of(dir.read("t"));
  ASSERT_EQ(trace.size(), 100u);
  EXPECT_EQ(testing_support::int_field(trace[19], "mode"), 1);
  EXPECT_EQ(testing_support::int_field(trace[69], "mode"), 2);

  const std::size_t frame = 640 * 480 * 3;
  std::string rgb = pictures(dir / "one.mkv", "rgb24");
  ASSERT_EQ(rgb.size(), 100 * frame);
  std::string a = pictures(dir / "a.png", "rgb24"), b = pictures(dir / "b.png", "rgb24");
  EXPECT_TRUE(rgb.compare(19 * frame, frame, a) == 0) << "frame 20 is not its shot";
  EXPECT_TRUE(rgb.compare(69 * frame, frame, b) == 0) << "frame 70 is not its shot";
  EXPECT_NE(a, b);

  // 1280x720: 960 x 720 at (160, 0), each pixel the area average of the screen
  // pixels it covers.
  args = common;
  args.insert(args.end(), {"--video", (dir / "hd.mkv").string(), "--video-fit", "1280x720"});
  r = run_sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string hd = pictures(dir / "hd.mkv", "rgb24");
  // 720 / 480 is a scale of 1.5, so the screen is 640 * 1.5 = 960 wide, and half of the remaining
  // 320 columns goes on each side.
  const Fill fill{1280, 720, 960, 720, 160, 0};
  ASSERT_EQ(hd.size(), 100 * fill.frame_bytes());
  // Takes frame 70 out of the video and holds it against the shot of that frame, which lies after
  // the mode change.
  const Likeness l = likeness(hd.substr(69 * fill.frame_bytes(), fill.frame_bytes()), b, fill);
  EXPECT_EQ(l.border_lit, 0u);
  // The file is lossless, so a difference of 1 can come only from the way the average was rounded.
  EXPECT_LE(l.worst_from_area_average, 1) << "the area average, rounded";
  EXPECT_LE(l.mean_from_nearest, nearest_tolerance);
}

// 1920x1080 in H.264 4:2:0: 1440 x 1080 at (240, 0), near the nearest-neighbour frame.
TEST(VideoFrames, FilledSixteenByNineIsFourTwoZeroAndSharp) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  auto r = run_sim({"--dir", dir.path().string(), "--frames", "40", "--mode", "7", "--shot",
                    "40:" + (dir / "s.png").string(), "--video", (dir / "v.mp4").string(), "--video-fit",
                    "1920x1080", "--video-audio", "none"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stream_field(dir / "v.mp4", "v", "pix_fmt"), "yuv420p");
  EXPECT_EQ(stream_field(dir / "v.mp4", "v", "color_space"), "bt709");
  // 1080 / 480 is a scale of 2.25, so 1440 columns are shown and 240 are left on each side.
  const Fill fill{1920, 1080, 1440, 1080, 240, 0};
  const std::string frames = pictures(dir / "v.mp4", "rgb24");
  ASSERT_EQ(frames.size(), 40 * fill.frame_bytes());
  // The substring runs to the end of the data, which is exactly the last of the 40 frames, the one
  // the shot was taken of.
  const Likeness l = likeness(frames.substr(39 * fill.frame_bytes()), pictures(dir / "s.png", "rgb24"), fill);
  // The area average is not held to a limit here: lossy coding and chroma at half resolution move
  // single pixels too far for that, while the mean still shows whether the picture is sharp.
  EXPECT_LE(l.mean_from_nearest, nearest_tolerance);
  // One pixel in a thousand of the whole picture may be lit, 2073 here, out of a border of 518400
  // pixels.
  EXPECT_LE(l.border_lit, fill.frame_bytes() / 3 / 1000) << "the border is black but for coding noise";
}

// Gives one stereo file to the three settings of --video-audio: "original" keeps its rate and
// channels, "analysed" gives 22050 Hz mono, and "none" leaves the sound stream out.
TEST(VideoFrames, SoundTrackIsTheFileOrWhatTheProgramHeard) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  // Stereo at 44100 Hz: left a burst, right silent.
  std::vector<int16_t> left = bursts(44100, {1000}, 0.3), stereo;
  for (int16_t v : left) {
    stereo.push_back(v);
    // The right channel carries the left at a quarter of its level, so a track with its channels
    // swapped or mixed would not equal the input.
    stereo.push_back(static_cast<int16_t>(v / 4));
  }
  write_wav(dir / "in.wav", stereo, 44100, 2);
  auto run = [&](const std::string& name, const std::string& audio) {
    auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                      (dir / name).string(), "--video-audio", audio});
    EXPECT_EQ(r.status, 0) << r.err;
    return dir / name;
  };
  fs::path original = run("original.mkv", "original");
  EXPECT_EQ(stream_field(original, "a", "sample_rate"), "44100");
  EXPECT_EQ(stream_field(original, "a", "channels"), "2");
  // Decoding at the track's own rate and channel count involves no resampling, so the samples can
  // be compared for equality.
  EXPECT_EQ(sound(original, 44100, 2), stereo) << "a lossless track holds the file's samples";
  // 44100 samples at 44100 Hz: ceil(22050 / 512) frames.
  EXPECT_EQ(frame_times(original, "v").size(), 44u);

  fs::path analysed = run("analysed.mp4", "analysed");
  EXPECT_EQ(stream_field(analysed, "a", "sample_rate"), "22050");
  EXPECT_EQ(stream_field(analysed, "a", "channels"), "1");

  fs::path silent = run("none.webm", "none");
  // stream_field returns an empty string when there is no stream of the kind, so this checks that
  // the file has no sound track at all.
  EXPECT_EQ(stream_field(silent, "a", "codec_name"), "");
  EXPECT_EQ(frame_times(silent, "v").size(), 44u);
}

// Each case must end with status 2 and one line from tormeld-sim, and must not create an output
// file. Nothing is read back, so the test needs a build with video but not ffprobe or ffmpeg.
TEST(VideoOptions, BadValuesWriteNothing) {
  if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(22050, {0}, 0.1), 22050, 1);
  const std::string out = (dir / "out.mp4").string();
  // Several values lie just outside a range: a quality of 52 for H.264 and 64 for VP9, whose
  // scales end at 51 and 63. Others are malformed, do not fit the container, lack --video, or name
  // one file for two outputs.
  const std::vector<std::vector<std::string>> cases = {
      {"--video", (dir / "out.avi").string()},
      {"--video", (dir / "no" / "out.mp4").string()},
      {"--video", dir.path().string() + "/"},
      {"--video", out, "--video-scale", "0"},
      {"--video", out, "--video-scale", "9"},
      {"--video", out, "--video-scale", "two"},
      {"--video", out, "--video-fit", "600x400"},
      {"--video", out, "--video-fit", "1921x1080"},
      {"--video", out, "--video-fit", "1920"},
      {"--video", out, "--video-quality", "52"},
      {"--video", (dir / "out.webm").string(), "--video-quality", "64"},
      {"--video", (dir / "out.mkv").string(), "--video-quality", "10"},
      {"--video", out, "--video-preset", "quick"},
      {"--video", (dir / "out.webm").string(), "--video-preset", "9"},
      {"--video", out, "--video-threads", "-1"},
      {"--video", out, "--video-audio", "both"},
      {"--video", out, "--video-chroma", "422"},
      {"--video", out, "--video-start", "1:99"},
      {"--video", out, "--video-fps", "0"},
      {"--video", out, "--video-fps", "121"},
      {"--video", out, "--video-fps", "30/0"},
      {"--video", out, "--video-duration", "0"},
      {"--video", out, "--video-start", "100"},  // after the sound file's end
      {"--video", (dir / "out.mkv").string(), "--video-chroma", "444"},
      {"--video-scale", "2"},
      {"--video", out, "--trace", out},
      {"--video", out, "--shot", "5:" + out},
      {"--video", out, "--pclog", "/proc/tormeld-no-such-file"},  // refused only when opened
      // Values are shown escaped, on one line.
      {"--video", out, "--video-preset", "x\x1b]0;owned\x07\n"},
      {"--video", out, "--video-fit", "1\x1b[2J\n2"},
      {"--video", out, "--mic", "a\x1b]0;owned\x07\nb.wav"},
      {"--mic", "a\x1b]0;owned\x07\nb.wav"},
  };
  for (const auto& extra : cases) {
    // The case's options come after the common ones, so a case with its own --mic gives that
    // option twice.
    std::vector<std::string> args = {"--mic", (dir / "in.wav").string(), "--dir", dir.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run_sim(args);
    std::string shown;
    for (const auto& a : extra) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("tormeld-sim: ", 0), 0u) << shown << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    // A raw escape character in a message could control the terminal, so the values given with one
    // must come out without it.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << shown << r.err;
    // Looks for the names the cases use in the scratch directory, whichever of them the case at
    // hand asked for.
    for (const char* name : {"out.mp4", "out.webm", "out.mkv", "out.avi"})
      EXPECT_FALSE(dir.exists(name)) << shown;
  }
}

}  // namespace

namespace {

// Frames slower than blocks skip block times but keep to the block grid.
TEST(VideoFrames, LaggingFramesKeepTheTimeOfTheirBlock) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(200 * 512, {0}, 1.0), 22050, 1);
  fs::path out = dir / "lag.mp4";
  // The 40 ms delay is 1.72 blocks, so each frame falls one or two blocks after the last. --frames
  // sets the length here: 150 such frames last longer than the 4.64 s of sound.
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video", out.string(),
                    "--frames", "150", "--frame-delay", "40"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<double> times = frame_times(out, "v");
  ASSERT_EQ(times.size(), 150u);
  EXPECT_NEAR(times.front(), 0.0, 1e-6);
  for (std::size_t k = 1; k < times.size(); ++k) {
    // Dividing by the block time must give a whole number. The MP4 clock expected in these tests
    // ticks 22050 times a second, so a block is exactly 512 ticks and the tolerance has to cover
    // just the decimals ffprobe prints.
    double blocks = times[k] / block_seconds;
    ASSERT_NEAR(blocks, std::round(blocks), 1e-3) << "frame " << k;
    double gap = (times[k] - times[k - 1]) / block_seconds;
    ASSERT_TRUE(std::abs(gap - 1) < 1e-3 || std::abs(gap - 2) < 1e-3) << "frame " << k << ": " << gap;
  }
  // Each frame 40 ms after the one before, as the picture would have changed.
  EXPECT_NEAR(times.back(), 149 * 0.040, block_seconds);
}

// A run that ends before its first frame leaves no video behind and says so.
TEST(VideoFrames, NoFramesNoVideo) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(100 * 512, {0}, 0.5), 22050, 1);
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                    (dir / "v.mp4").string(), "--kit-fail", "open"});
  // Status 1, not 2: the options were accepted and the run itself failed.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no video written"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("v.mp4"));
}

// On a terminal the run shows its progress on one rewritten line.
TEST(VideoFrames, ProgressLineOnATerminalOnly) {
  REQUIRE_VIDEO();
  fs::path script = tool("script");
  if (script.empty()) GTEST_SKIP() << "script(1) is needed for a terminal";
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(100 * 512, {0}, 0.5), 22050, 1);
  // The redirections apply inside the terminal that script(1) provides, so standard error alone
  // stays connected to it, and that is the stream the progress line depends on.
  std::string command = testing_support::sim_path().string() + " --mic " + (dir / "in.wav").string() +
                        " --dir " + dir.path().string() + " --video " + (dir / "p.mp4").string() +
                        " --video-scale 1 </dev/null >/dev/null";
  // With -e script returns the command's own status, so a failed run is noticed; -q leaves out its
  // messages, and /dev/null takes the typescript. What the terminal received comes back on
  // script's standard output, so the progress is looked for in r.out.
  auto r = run_program(script, {"-qec", command, "/dev/null"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tormeld-sim: video 100% 100/100 frames, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("x real time, 0:00 left"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// An MP4 as made for sharing plays to its end in Debian's chromium.
TEST(VideoFrames, Mp4PlaysToItsEndInChromium) {
  REQUIRE_VIDEO();
  if (tool("chromium").empty() || tool("python3").empty()) GTEST_SKIP() << "chromium and python3 are needed";
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(3 * 22050, {0, 22050}, 0.5), 22050, 1);
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video",
                    (dir / "play.mp4").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The Python tool plays the file and prints what it found, which is searched as text. Ending and
  // the picture size are both checked, 1280 x 960 being the screen at the default scale of 2.
  auto played = run_program(tool("python3"), {std::string(TORMELD_SOURCE_DIR) + "/tools/play_in_chromium.py",
                                              (dir / "play.mp4").string(), "2"});
  EXPECT_EQ(played.status, 0) << played.out << played.err;
  EXPECT_NE(played.out.find("\"ended\": true"), std::string::npos) << played.out;
  EXPECT_NE(played.out.find("\"w\": 1280, \"h\": 960"), std::string::npos) << played.out;
}

}  // namespace

namespace {

// Runs tormeld-sim with `bytes` coming through a pipe named by the argument
// "PIPE" (as `--mic <(cat FILE)` gives it).
testing_support::SimResult run_with_pipe(const std::string& bytes, std::vector<std::string> args) {
  std::signal(SIGPIPE, SIG_IGN);  // the run may stop reading early
  int fds[2];
  // Both ends are opened close-on-exec so that the run does not inherit the writing end. If it
  // held a copy, the pipe would never reach its end and the run would wait for more input.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, 0);  // the run inherits the reading end alone
  // The inherited descriptor keeps its number in the run, so /dev/fd/N names the pipe there.
  // `args` is the function's own copy, so the caller's list is not changed.
  for (std::string& a : args)
    if (a == "PIPE") a = "/dev/fd/" + std::to_string(fds[0]);
  // A pipe holds a limited amount, 64 KiB by default on Linux, so writing a larger file before
  // starting the run would block for good. The thread uses `bytes` by reference, which holds
  // because it is joined before the function returns.
  std::thread writer([fd = fds[1], &bytes] {
    // One write may take just part of the data, so the loop goes on from `done`. An error, such as
    // EPIPE once no reader is left, ends it.
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  auto r = run_sim(args);
  ::close(fds[0]);
  // The reading end has to be closed before this: a writer still blocked on a full pipe then gets
  // an error and leaves its loop, where otherwise the join could wait forever.
  writer.join();
  return r;
}

// Writes the samples to `file` as 16-bit FLAC and returns the file's bytes, ready to be sent
// through a pipe.
std::string flac_of(const fs::path& file, const std::vector<int16_t>& samples, int rate, int channels) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (out == nullptr) throw std::runtime_error("cannot write a FLAC file");
  // sf_write_short counts single values, not sample frames, so the size of the interleaved vector
  // is passed as it is; it has to be a multiple of `channels`.
  sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing writes out what the encoder still holds, so the file must not be read before this.
  sf_close(out);
  return testing_support::slurp(file);
}

// The --mic file read through a pipe: once with --video (kept in a temporary
// file for the run's length, the track and the analysis), as it comes without.
TEST(VideoFrames, AMicPipeIsReadWhole) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  // The 100 samples past the 40th block add a partly filled one, hence the 41 frames expected
  // below; a run that lost the end of the pipe would come out shorter.
  const std::vector<int16_t> mono = bursts(40 * 512 + 100, {3000}, 0.3);
  write_wav(dir / "in.wav", mono, 22050, 1);
  const std::string wav = testing_support::slurp(dir / "in.wav");
  std::vector<int16_t> stereo;
  for (int16_t v : bursts(44100, {1000}, 0.3)) stereo.insert(stereo.end(), {v, static_cast<int16_t>(v / 2)});
  const std::string flac = flac_of(dir / "in.flac", stereo, 44100, 2);
  const std::string base = dir.path().string();

  auto r = run_with_pipe(wav, {"--mic", "PIPE", "--dir", base, "--video", base + "/w.mkv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sound(dir / "w.mkv", 22050, 1), mono) << "the file's samples exactly";
  EXPECT_EQ(frame_times(dir / "w.mkv", "v").size(), 41u) << "the file sets the run's length";

  r = run_with_pipe(flac, {"--mic", "PIPE", "--dir", base, "--video", base + "/f.mp4"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The track keeps the file's two channels, though the analysis uses one; 44100 samples at 44100
  // Hz are 1 s, which gives the 44 frames below.
  EXPECT_EQ(stream_field(dir / "f.mp4", "a", "channels"), "2");
  EXPECT_EQ(frame_times(dir / "f.mp4", "v").size(), 44u);

  // Without --video the trace is the one the file itself gives.
  r = run_with_pipe(wav, {"--mic", "PIPE", "--dir", base, "--frames", "30", "--trace", base + "/p.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same options with the file itself, writing to another trace; the two traces have to be
  // equal byte for byte.
  r = run_sim(
      {"--mic", (dir / "in.wav").string(), "--dir", base, "--frames", "30", "--trace", base + "/f.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("p.jsonl"), dir.read("f.jsonl"));
}

// A sound file without samples is silence, with --video or without; the run
// lasts as with a generator.
TEST(VideoFrames, AnEmptySoundFileIsSilence) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  // A valid header with a data size of 0, unlike the broken files in other tests: there is nothing
  // wrong with it, only nothing in it.
  write_wav(dir / "empty.wav", {}, 44100, 2);
  const std::string base = dir.path().string();
  auto r =
      run_sim({"--mic", base + "/empty.wav", "--dir", base, "--frames", "20", "--trace", base + "/t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The file has no length to offer, so --frames decides and the run must not stop at once.
  EXPECT_EQ(testing_support::lines_of(dir.read("t.jsonl")).size(), 20u);
  r = run_sim({"--mic", base + "/empty.wav", "--dir", base, "--frames", "20", "--video", base + "/e.mp4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(frame_times(dir / "e.mp4", "v").size(), 20u);
  std::vector<int16_t> track = sound(dir / "e.mp4", 22050, 1);
  // The track should last about as long as the 20 frames; the last block is left as a margin for
  // the lossy coder.
  EXPECT_GT(track.size(), 19u * 512);
  // Each sample has to be exactly 0. The cast matches the signed type that std::count returns.
  EXPECT_EQ(std::count(track.begin(), track.end(), int16_t{0}), static_cast<long>(track.size()));
}

}  // namespace
