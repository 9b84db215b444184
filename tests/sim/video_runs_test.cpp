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

constexpr double block_seconds = 512.0 / 22050.0;

// 1 kHz at half scale for `seconds`, starting at each of `starts` (samples at 22050 Hz).
std::vector<int16_t> bursts(std::size_t length, const std::vector<std::size_t>& starts, double seconds) {
  std::vector<int16_t> s(length, 0);
  for (std::size_t start : starts)
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * 22050) && start + i < length; ++i)
      s[start + i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 22050));
  return s;
}

// Presentation times of every decoded frame of a stream, in order.
std::vector<double> frame_times(const fs::path& file, const std::string& kind) {
  std::string out = probe(file, {"-select_streams", kind, "-show_entries", "frame=pts_time", "-of",
                                 "default=noprint_wrappers=1:nokey=1"});
  std::vector<double> times;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stod(line));
  return times;
}

std::string pictures(const fs::path& file, const std::string& format) {
  return decode(file, {"-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", format});
}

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

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class VideoLayout : public testing::TestWithParam<Layout> {};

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
  const std::size_t expected = (samples + 511) / 512;
  ASSERT_EQ(times.size(), expected);
  for (std::size_t k = 0; k < times.size(); ++k)
    ASSERT_NEAR(times[k], static_cast<double>(k) * block_seconds, c.tick / 2 + 1e-6) << "frame " << k;
  std::vector<double> audio = frame_times(out, "a");
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(audio.front(), 0.0, 1e-6) << "the sound starts at 0 too";
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoLayout,
    testing::Values(
        Layout{"two.mp4", {}, "h264", "yuv420p", 1280, 960, "bt709", "aac", 22050, 1 / 22050.0},
        Layout{"one.mp4",
               {"--video-scale", "1"},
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
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// For each burst: 0 <= its onset in the sound track - the time of the first
// frame that shows it < one block.
class VideoSync : public testing::TestWithParam<const char*> {};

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
    std::size_t k = blocks[n] - 15;
    while (k < times.size() && !changed(k)) ++k;
    ASSERT_LT(k, times.size()) << "burst " << n << " never shows";
    std::size_t s = starts[n] - 2000;
    while (s < heard.size() && std::abs(heard[s]) < 4000) ++s;
    double onset = audio_times.front() + static_cast<double>(s) / 22050;
    double lead = onset - times[k];
    EXPECT_GE(lead, 0.0) << "burst " << n << ": picture at " << times[k] << " s, sound at " << onset << " s";
    EXPECT_LT(lead, block_seconds) << "burst " << n << ": picture at " << times[k] << " s, sound at "
                                   << onset;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoSync, testing::Values("sync.mp4", "sync.webm", "sync.mkv"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(name.find('.') + 1);
                         });

// A lossless video holds exactly the screens the shots hold, across a change
// of mode made by the script in mid-file; a fitted picture is the same
// screen scaled, on black.
TEST(VideoFrames, LosslessFramesAreTheShotsAndShowAModeChange) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(100 * 512, {0}, 100 * block_seconds), 22050, 1);
  dir.write("s", "f40 click left 50 69\n");
  std::vector<std::string> common = {"--mic",    (dir / "in.wav").string(),
                                     "--dir",    dir.path().string(),
                                     "--script", (dir / "s").string(),
                                     "--shot",   "20:" + (dir / "a.png").string(),
                                     "--shot",   "70:" + (dir / "b.png").string(),
                                     "--trace",  (dir / "t").string()};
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

  args = common;
  args.insert(args.end(), {"--video", (dir / "hd.mkv").string(), "--video-fit", "1366x768"});
  r = run_sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string hd = pictures(dir / "hd.mkv", "rgb24");
  const std::size_t hd_frame = 1366 * 768 * 3;
  ASSERT_EQ(hd.size(), 100 * hd_frame);
  // Scale 1 at (362, 144): the centre rounded down to even offsets.
  std::size_t wrong = 0, border_lit = 0;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1366; ++x) {
      const char* got = &hd[69 * hd_frame + (static_cast<std::size_t>(y) * 1366 + x) * 3];
      bool inside = x >= 362 && x < 362 + 640 && y >= 144 && y < 144 + 480;
      if (!inside) {
        border_lit += got[0] != 0 || got[1] != 0 || got[2] != 0;
        continue;
      }
      wrong += b.compare((static_cast<std::size_t>(y - 144) * 640 + (x - 362)) * 3, 3, got, 3) != 0;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(border_lit, 0u);
}

TEST(VideoFrames, SoundTrackIsTheFileOrWhatTheProgramHeard) {
  REQUIRE_VIDEO();
  ScratchDir dir;
  // Stereo at 44100 Hz: left a burst, right silent.
  std::vector<int16_t> left = bursts(44100, {1000}, 0.3), stereo;
  for (int16_t v : left) {
    stereo.push_back(v);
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
  EXPECT_EQ(sound(original, 44100, 2), stereo) << "a lossless track holds the file's samples";
  // 44100 samples at 44100 Hz: ceil(22050 / 512) frames.
  EXPECT_EQ(frame_times(original, "v").size(), 44u);

  fs::path analysed = run("analysed.mp4", "analysed");
  EXPECT_EQ(stream_field(analysed, "a", "sample_rate"), "22050");
  EXPECT_EQ(stream_field(analysed, "a", "channels"), "1");

  fs::path silent = run("none.webm", "none");
  EXPECT_EQ(stream_field(silent, "a", "codec_name"), "");
  EXPECT_EQ(frame_times(silent, "v").size(), 44u);
}

TEST(VideoOptions, BadValuesWriteNothing) {
  if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";
  ScratchDir dir;
  write_wav(dir / "in.wav", bursts(22050, {0}, 0.1), 22050, 1);
  const std::string out = (dir / "out.mp4").string();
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
    std::vector<std::string> args = {"--mic", (dir / "in.wav").string(), "--dir", dir.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run_sim(args);
    std::string shown;
    for (const auto& a : extra) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_EQ(r.err.rfind("tormeld-sim: ", 0), 0u) << shown << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << shown << r.err;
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
  auto r = run_sim({"--mic", (dir / "in.wav").string(), "--dir", dir.path().string(), "--video", out.string(),
                    "--frames", "150", "--frame-delay", "40"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<double> times = frame_times(out, "v");
  ASSERT_EQ(times.size(), 150u);
  EXPECT_NEAR(times.front(), 0.0, 1e-6);
  for (std::size_t k = 1; k < times.size(); ++k) {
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
  std::string command = testing_support::sim_path().string() + " --mic " + (dir / "in.wav").string() +
                        " --dir " + dir.path().string() + " --video " + (dir / "p.mp4").string() +
                        " --video-scale 1 </dev/null >/dev/null";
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
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, 0);  // the run inherits the reading end alone
  for (std::string& a : args)
    if (a == "PIPE") a = "/dev/fd/" + std::to_string(fds[0]);
  std::thread writer([fd = fds[1], &bytes] {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  auto r = run_sim(args);
  ::close(fds[0]);
  writer.join();
  return r;
}

std::string flac_of(const fs::path& file, const std::vector<int16_t>& samples, int rate, int channels) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (out == nullptr) throw std::runtime_error("cannot write a FLAC file");
  sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(out);
  return testing_support::slurp(file);
}

// The --mic file read through a pipe: once with --video (kept in a temporary
// file for the run's length, the track and the analysis), as it comes without.
TEST(VideoFrames, AMicPipeIsReadWhole) {
  REQUIRE_VIDEO();
  ScratchDir dir;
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
  EXPECT_EQ(stream_field(dir / "f.mp4", "a", "channels"), "2");
  EXPECT_EQ(frame_times(dir / "f.mp4", "v").size(), 44u);

  // Without --video the trace is the one the file itself gives.
  r = run_with_pipe(wav, {"--mic", "PIPE", "--dir", base, "--frames", "30", "--trace", base + "/p.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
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
  write_wav(dir / "empty.wav", {}, 44100, 2);
  const std::string base = dir.path().string();
  auto r =
      run_sim({"--mic", base + "/empty.wav", "--dir", base, "--frames", "20", "--trace", base + "/t.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing_support::lines_of(dir.read("t.jsonl")).size(), 20u);
  r = run_sim({"--mic", base + "/empty.wav", "--dir", base, "--frames", "20", "--video", base + "/e.mp4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(frame_times(dir / "e.mp4", "v").size(), 20u);
  std::vector<int16_t> track = sound(dir / "e.mp4", 22050, 1);
  EXPECT_GT(track.size(), 19u * 512);
  EXPECT_EQ(std::count(track.begin(), track.end(), int16_t{0}), static_cast<long>(track.size()));
}

}  // namespace
