// A few minutes of the soak script: every mode, panel and control in turn,
// an ordinary end and a valid settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::int_field;
using testing_support::ScratchDir;

// Virtual minutes of the run. One frame is 512 samples at 22050 Hz, about 23 ms, so 3 minutes are
// 3 * 60 * 22050 / 512 = 7751 frames after integer division. The script length, the frame limit
// and the hold count below all scale with it.
constexpr int minutes = 3;
const fs::path tools = fs::path(TORMELD_SOURCE_DIR) / "tools";

// SetUp does the whole run before the test body, which then only looks at the result, the trace
// and the files left in dir_. Every further TEST_F on this fixture would repeat the full run.
class Soak : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("TORMELD.INI", testing_support::default_settings());
    // A quarter more script than frames: the frozen displays and the pause hold the frames.
    const std::string make = (tools / "soak-script").string() + " " + std::to_string(minutes * 5 / 4 + 1) +
                             " > " + (dir_ / "script.txt").string();
    // A fatal failure here makes gtest skip the test body, so no run starts without its script.
    // With 3 minutes the script is asked for 3 * 5 / 4 + 1 = 4.
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    result_ = testing_support::run_sim(
        {"--dir", dir_.path().string(), "--script", (dir_ / "script.txt").string(), "--frames",
         std::to_string(minutes * 60 * 22050 / 512), "--aux", "sweep:40:8000:37", "--trace",
         (dir_ / "trace.jsonl").string(), "--pclog", (dir_ / "pc.log").string()});
    trace_ = reliability::file_lines(dir_ / "trace.jsonl");
  }

  // The distinct values a trace field took over the run. Comparing the whole set, as for "mode",
  // fails on an unexpected value as well as on a missing one.
  std::set<long> values_of(const std::string& field) const {
    std::set<long> seen;
    for (const std::string& frame : trace_) seen.insert(int_field(frame, field));
    return seen;
  }

  ScratchDir dir_;
  testing_support::SimResult result_;
  std::vector<std::string> trace_;
};

TEST_F(Soak, GoesThroughEveryModeAndControlAndEndsNormally) {
  // Fatal, because the checks below read a trace that a failed run may not have completed.
  ASSERT_EQ(result_.status, 0) << result_.err;
  EXPECT_EQ(result_.err, "");
  EXPECT_EQ(result_.out, "") << "nothing went wrong enough to say so";
  EXPECT_EQ(trace_.size(), size_t(minutes * 60 * 22050 / 512));

  EXPECT_EQ(values_of("mode"), (std::set<long>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(values_of("menu"), (std::set<long>{0, 1})) << "the menu bar was hidden and shown";
  EXPECT_EQ(values_of("help"), (std::set<long>{0, 1})) << "the help panel was opened and closed";
  EXPECT_GE(values_of("windfunc").size(), 3u) << "the window preview was clicked";
  EXPECT_GE(values_of("ys").size(), 3u) << "the Scale slider and the arrow keys moved";
  EXPECT_GE(values_of("bar_range").size(), 3u) << "the range keys were used";

  // The frozen displays and the pause hold the frame loop: gaps in virtual time.
  long held = 0;
  // Compares each frame with the one before, hence the start at 1. An ordinary step is about 23
  // ms, far below the 400 ms that count as a hold; 3 minutes need at least 12 holds.
  for (size_t i = 1; i < trace_.size(); ++i)
    if (int_field(trace_[i], "t_ms") - int_field(trace_[i - 1], "t_ms") >= 400) ++held;
  EXPECT_GE(held, 4 * minutes) << "two freezes, the pause and the sliders each minute";

  const std::vector<std::string> log = reliability::file_lines(dir_ / "pc.log");
  std::set<std::string> mic_levels;
  // Keeps whole matching lines, so the set counts different levels and not how often the mixer was
  // set.
  for (const std::string& line : log)
    if (line.rfind("mixer set 64 5 ", 0) == 0) mic_levels.insert(line);
  EXPECT_GE(mic_levels.size(), 3u) << "the Mic slider moved";
  EXPECT_GE(reliability::line_starting(log, "program kvimo2.dat"), 0) << "the ordinary shutdown ran";

  EXPECT_TRUE(reliability::valid_settings_file(dir_.read("TORMELD.INI"))) << dir_.read("TORMELD.INI");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
        << "left behind: " << entry.path();
}

TEST(SoakRunner, PassesOverAShortRun) {
  ScratchDir dir;
#ifdef TORMELD_SANITIZED
  const std::string memory_check = "SOAK_MEMORY_CHECK=0 ";  // the sanitizers hold freed memory back
#else
  const std::string memory_check;
#endif
  // Standard error follows standard output into the same file, so a failure message can show
  // everything the runner printed.
  const std::string run = memory_check + (tools / "soak").string() + " 3 " + TORMELD_BUILD_DIR + " > " +
                          (dir / "out").string() + " 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << dir.read("out");
  EXPECT_NE(dir.read("out").find("soak: passed"), std::string::npos) << dir.read("out");
}

}  // namespace
