// Frames slower than blocks: the program keeps running on the blocks it gets,
// and the kit drops (and counts) what its full ring cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

constexpr int frames = 60;
// A millisecond brings 22.05 samples. Counting twentieths keeps the sum in whole numbers: 20 ms
// give 20 * 441 / 20 = 441 samples.
constexpr long samples_per_ms_x20 = 441;  // 22050 samples per second, times 20 per ms
constexpr long block = 512, ring = 2048;

struct Overload {
  const char* name;
  int delay_ms;
};

// GoogleTest finds this by the type of its argument and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Overload& o, std::ostream* os) { *os << o.name; }

class FramesSlowerThanBlocks : public testing::TestWithParam<Overload> {};

// Each frame takes one block of the samples that arrived during it; the ring
// holds 2048 more; every other sample is dropped.
long expected_dropped(int delay_ms) {
  const long arriving = delay_ms * samples_per_ms_x20 / 20;
  // At 100 ms a frame sees 2205 samples arrive and takes 512, which leaves 1693. Over 60 frames
  // that is 101580, less the 2048 that stay in the ring: 99532 dropped. The ring is subtracted
  // once because it fills only once. At 20 ms the 441 samples fit in a block and nothing is lost.
  return arriving <= block ? 0 : frames * (arriving - block) - ring;
}

TEST_P(FramesSlowerThanBlocks, KeepRunningAndCountTheDroppedSamples) {
  const int delay = GetParam().delay_ms;
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  const testing_support::SimResult r =
      testing_support::run_sim({"--dir", dir.path().string(), "--mic", "tone:1000", "--frames",
                                std::to_string(frames), "--frame-delay", std::to_string(delay), "--trace",
                                (dir / "trace.jsonl").string(), "--pclog", (dir / "pc.log").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<std::string> trace = lines_of(dir.read("trace.jsonl"));
  ASSERT_EQ(trace.size(), size_t(frames)) << "every frame is processed";
  // Starts at 1 because each line is compared with the one before. Frames are numbered from 1, so
  // index i holds frame i + 1.
  for (size_t i = 1; i < trace.size(); ++i) {
    EXPECT_EQ(int_field(trace[i], "frame"), long(i) + 1);
    EXPECT_GE(int_field(trace[i], "t_ms") - int_field(trace[i - 1], "t_ms"), delay) << "frame " << i + 1;
    EXPECT_EQ(int_field(trace[i], "clip"), 0) << "a gap in the samples is no clipping";
  }
  for (const std::string& frame : trace) {  // the tone reaches every frame
    const std::vector<int> bands = testing_support::int_array(frame, "bands");
    ASSERT_EQ(bands.size(), 14u);
    // One band at 200 or below is enough, since a single tone need not reach all fourteen.
    EXPECT_LE(*std::min_element(bands.begin(), bands.end()), 200) << frame;
  }

  const std::vector<std::string> log = reliability::file_lines(dir / "pc.log");
  const long close = reliability::line_starting(log, "kit close");
  // At least one line must come before the close, as the check for the dropped count looks at the
  // line just above it.
  ASSERT_GE(close, 1);
  const long dropped_line = reliability::line_starting(log, "kit dropped ");
  const long expected = expected_dropped(delay);
  if (expected == 0) {
    EXPECT_EQ(dropped_line, -1) << "nothing was dropped, so no line";
  } else {
    ASSERT_EQ(dropped_line, close - 1) << "the count comes just before kit close";
    // The text "kit dropped " is 12 characters long, so the number starts there.
    const long dropped = std::stol(log[size_t(dropped_line)].substr(12));
    // The estimate treats all frames alike, so the count may differ from it by up to one block.
    EXPECT_NEAR(dropped, expected, block) << log[size_t(dropped_line)];
  }
  // A line that is not found gives -1, which fails here as well.
  EXPECT_GT(reliability::line_starting(log, "program kvimo2.dat"), close) << "the ordinary shutdown follows";
}

// The delays lie on both sides of a block, which lasts about 23 ms: 0 and 20 ms lose nothing, and
// the others overflow the ring. The names become part of the test names, so they hold only
// letters.
INSTANTIATE_TEST_SUITE_P(Delays, FramesSlowerThanBlocks,
                         testing::Values(Overload{"NoDelay", 0}, Overload{"FasterThanABlock", 20},
                                         Overload{"FourBlocks", 100}, Overload{"OneSecond", 1000},
                                         Overload{"TenSeconds", 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
