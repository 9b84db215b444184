// What the video tests share: the FFmpeg tools that read videos back and
// WAV files made on the spot.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace video_tests {

// Walks PATH in order and returns the first entry holding an executable of that name, or an empty
// path when there is none, which callers test with empty(). Empty PATH entries are skipped, not
// taken as the current directory.
inline std::filesystem::path tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
      return std::filesystem::path(dir) / name;
  return {};
}

// A macro because GTEST_SKIP returns from the function it stands in: it has to expand in the test
// body itself, before any work is done.
#define REQUIRE_VIDEO()                                                              \
  do {                                                                               \
    if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";          \
    if (video_tests::tool("ffprobe").empty() || video_tests::tool("ffmpeg").empty()) \
      GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the videos back";       \
  } while (0)

// A WAV of interleaved samples as raw bytes: PCM (format 1) or float (format 3).
inline void write_wav_bytes(const std::filesystem::path& file, const std::string& data, int rate,
                            int channels, int format, int bits) {
  std::ofstream out(file, std::ios::binary);
  // Integers go out in the host's byte order, which matches WAV on a little-endian machine.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t frame_bytes = static_cast<uint32_t>(channels * bits / 8);
  out.write("RIFF", 4);
  // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data header make 36, plus the samples.
  u32(static_cast<uint32_t>(36 + data.size()));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(static_cast<uint16_t>(format));
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * frame_bytes);
  u16(static_cast<uint16_t>(frame_bytes));
  u16(static_cast<uint16_t>(bits));
  out.write("data", 4);
  u32(static_cast<uint32_t>(data.size()));
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

template <class T>
std::string bytes_of(const std::vector<T>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(T));
}

// A 16-bit WAV of interleaved samples.
inline void write_wav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate,
                      int channels) {
  write_wav_bytes(file, bytes_of(samples), rate, channels, 1, 16);
}

// The file goes last, after the caller's options. A failed ffprobe is recorded as a test failure,
// yet its output is still returned, so callers go on with what may be an empty string.
inline std::string probe(const std::filesystem::path& file, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-v", "error"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(file.string());
  auto r = testing_support::run_program(video_tests::tool("ffprobe"), all);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// "key=value" of the first stream of a kind ("v" or "a"), empty when none.
inline std::string stream_field(const std::filesystem::path& file, const std::string& kind,
                                const std::string& key) {
  // The output format leaves bare values, one a line, and the cut keeps the first. Without a
  // newline, find gives npos and substr returns the whole string, so no stream means "".
  std::string out = probe(file, {"-select_streams", kind, "-show_entries", "stream=" + key, "-of",
                                 "default=noprint_wrappers=1:nokey=1"});
  return out.substr(0, out.find('\n'));
}

// Decoded with ffmpeg into raw bytes: "-pix_fmt gray|rgb24" pictures or "-f s16le" sound.
inline std::string decode(const std::filesystem::path& file, const std::vector<std::string>& output) {
  // The output options must stand between the input and the closing "-", which sends the result to
  // standard output.
  std::vector<std::string> args = {"-v", "error", "-i", file.string()};
  args.insert(args.end(), output.begin(), output.end());
  args.push_back("-");
  auto r = testing_support::run_program(video_tests::tool("ffmpeg"), args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Interleaved samples of the file's sound, resampled and remixed by ffmpeg where rate or channels
// differ from the track's own; asking for the track's own values keeps a lossless track exact.
inline std::vector<int16_t> sound(const std::filesystem::path& file, int rate, int channels) {
  std::string raw = decode(
      file, {"-map", "0:a", "-ar", std::to_string(rate), "-ac", std::to_string(channels), "-f", "s16le"});
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

}  // namespace video_tests
