// Automatic sensitivity against a model of the program's bars: the loudest
// bar's height is the signal's level times the step's gain, cut at the top.
#include "machines/common/auto_sensitivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using common::AutoSensitivity;

constexpr uint64_t frame_us = 23220;  // 512 samples at 22050 Hz

// Frames of a steady level with the menu bar shown; keys act as the
// program's Up and Down do (steps 1 to 20 by key, the slider reaches 21).
struct Model {
  AutoSensitivity automatic;
  int ys = 1;
  uint64_t now = 0;
  std::vector<int> steps;  // ys after each frame
  int keys = 0;

  // level: the loudest bar's height at step 1, in rows.
  void run(double seconds, double level, uint64_t spacing_us = frame_us, bool menu = true) {
    const int frames = int(seconds * 1e6 / double(spacing_us));
    const int top = menu ? 100 : 25;
    for (int i = 0; i < frames; ++i) {
      machine::FrameReport report;
      report.begin_us = now;
      report.menu = menu ? 1 : 0;
      report.ys = ys;
      const double height = level * AutoSensitivity::step_gain(ys) / AutoSensitivity::step_gain(1);
      for (int16_t& band : report.bands) band = 450;
      report.bands[5] = int16_t(std::max<double>(top, 450 - height));
      const int key = automatic.key_after(report);
      if (key != 0) ++keys;
      if (key == AutoSensitivity::key_up && ys > 1) --ys;
      if (key == AutoSensitivity::key_down) ys = std::min(ys + 1, 20);
      steps.push_back(ys);
      now += spacing_us;
    }
  }
};

TEST(AutoSensitivity, ASteadyToneSettlesOnOneStepAndStaysThere) {
  // Heights at step 1 from far above the top to barely there; the menu bar
  // shown and hidden.
  for (bool menu : {true, false}) {
    for (double level : {30000.0, 9000.0, 3500.0, 2100.0, 700.0, 349.0, 351.0, 120.0}) {
      SCOPED_TRACE(testing::Message() << "level " << level << (menu ? " menu" : " no menu"));
      Model m;
      m.ys = 10;
      m.run(120, level, frame_us, menu);
      const std::vector<int> last(m.steps.end() - 30 * 43, m.steps.end());
      EXPECT_TRUE(std::all_of(last.begin(), last.end(), [&](int s) { return s == last.front(); }))
          << "the step moves in the last 30 s";
      const int range = 450 - (menu ? 100 : 25);
      const double height = level * AutoSensitivity::step_gain(m.ys) / AutoSensitivity::step_gain(1);
      if (m.ys < 20) {
        EXPECT_LT(height, range) << "settled at step " << m.ys << " with the bar pinned";
      }
      if (m.ys > 1) {
        const double up = level * AutoSensitivity::step_gain(m.ys - 1) / AutoSensitivity::step_gain(1);
        EXPECT_GE(up, 0.6 * range) << "one step up would not pin it: step " << m.ys << " is too dull";
      }
    }
  }
}

TEST(AutoSensitivity, DownIsFastAndUpIsSlow) {
  Model loud;
  loud.run(3, 3500);  // needs step 11: 10 presses
  EXPECT_GE(loud.ys, 10);
  EXPECT_LE(loud.keys, 11);
  Model quiet;
  quiet.ys = 12;
  quiet.run(3.9, 20);
  EXPECT_EQ(quiet.ys, 12) << "no Up before 4 s low";
  quiet.run(0.2, 20);
  EXPECT_EQ(quiet.ys, 11);
  quiet.run(30, 20);
  EXPECT_GE(quiet.ys, 4) << "one step about every 4 s";
}

TEST(AutoSensitivity, StaysWithinTheStepsTheKeysReach) {
  Model silent;
  silent.run(20, 0);
  EXPECT_EQ(silent.keys, 0) << "no Up at step 1";
  Model pinned;
  pinned.ys = 20;
  pinned.run(5, 1e9);
  EXPECT_EQ(pinned.keys, 0) << "no Down at step 20";
  Model slider_end;
  slider_end.ys = 21;
  slider_end.run(5, 1e9);
  EXPECT_EQ(slider_end.keys, 0) << "Down at 21 would make it more sensitive";
}

TEST(AutoSensitivity, PressesNothingWhileFramesStop) {
  // Frames 0.3 s apart: the display frozen or paused between them.
  Model held;
  held.run(20, 1e6, 300000);
  EXPECT_EQ(held.keys, 0);
  // Two pinned frames before a freeze and two after: not three of eight in a row.
  Model resumed;
  resumed.run(0.047, 1e6);
  resumed.now += 5000000;
  resumed.run(0.047, 1e6);
  EXPECT_EQ(resumed.steps.size(), 4u);
  EXPECT_EQ(resumed.keys, 0) << "after the gap the watch starts again";
}

TEST(AutoSensitivity, AStepChangedByTheUserIsTakenAsItIs) {
  Model m;
  m.ys = 5;
  m.run(4.2, 300);  // low: Up after 4 s
  EXPECT_EQ(m.ys, 4);
  m.run(3, 300);
  m.ys = 9;  // the user presses Down five times
  m.run(3.9, 300);
  EXPECT_EQ(m.ys, 9) << "the 4 s begin again at the user's step";
}

}  // namespace
