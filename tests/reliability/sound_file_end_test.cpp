// A sound file that ends: the input is silent after it and the run goes on to
// its ordinary end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

using testing_support::int_array;
using testing_support::lines_of;
using testing_support::ScratchDir;

constexpr int frames = 120;

struct ShortFile {
  const char* name;
  int rate, channels;
  int length;  // samples per channel
};

void PrintTo(const ShortFile& f, std::ostream* os) { *os << f.name; }

class EndingSoundFile : public testing::TestWithParam<ShortFile> {
 protected:
  std::vector<std::string> run(const std::string& mic) {
    dir_.write("TORMELD.INI", testing_support::default_settings());
    const std::string trace = "trace-" + std::to_string(runs_++) + ".jsonl";
    const testing_support::SimResult r =
        testing_support::run_sim({"--dir", dir_.path().string(), "--mic", mic, "--frames",
                                  std::to_string(frames), "--trace", (dir_ / trace).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return lines_of(dir_.read(trace));
  }

  ScratchDir dir_;
  int runs_ = 0;
};

TEST_P(EndingSoundFile, IsFollowedBySilenceAndTheRunEndsNormally) {
  const ShortFile f = GetParam();
  std::vector<int16_t> samples;
  for (int16_t s : reliability::sine(f.length, 1000, f.rate))
    for (int c = 0; c < f.channels; ++c) samples.push_back(s);
  reliability::write_wav(dir_ / "short.wav", f.rate, f.channels, samples);

  const std::vector<std::string> silent = run("silence");
  const std::vector<std::string> played = run((dir_ / "short.wav").string());
  ASSERT_EQ(played.size(), size_t(frames));
  ASSERT_EQ(silent.size(), size_t(frames));

  // Frames wholly inside the file show the tone; from the first block after
  // its end every frame is the silent run's frame.
  const long at_22050 = long(f.length) * 22050 / f.rate;
  const long whole_blocks = at_22050 / 512, last_touched = (at_22050 + 511) / 512;
  for (long frame = 1; frame <= whole_blocks; ++frame)
    EXPECT_NE(int_array(played[size_t(frame - 1)], "bands"), int_array(silent[size_t(frame - 1)], "bands"))
        << "frame " << frame << " is inside the file";
  // One block of margin after the end for the resampler's tail.
  for (long frame = last_touched + 2; frame <= frames; ++frame)
    EXPECT_EQ(int_array(played[size_t(frame - 1)], "bands"), int_array(silent[size_t(frame - 1)], "bands"))
        << "frame " << frame << " is after the end";
}

INSTANTIATE_TEST_SUITE_P(Files, EndingSoundFile,
                         testing::Values(ShortFile{"OneSecond", 22050, 1, 22050},
                                         ShortFile{"EndsInsideABlock", 22050, 1, 1000},
                                         ShortFile{"Empty", 22050, 1, 0},
                                         ShortFile{"StereoAtAnotherRate", 44100, 2, 30000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
