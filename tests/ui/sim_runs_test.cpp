// Whole runs of tormeld-sim clicked and typed through a script: the trace, the
// settings file written at exit and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace ui_test {
namespace {

using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

// Plays a script against the whole simulated program and judges it from outside, by its trace, its
// settings file and its exit status. A Scripted case pairs the script with a check; run_script()
// gives the program a fresh directory with default settings, and the test passes the collected
// SimRun to the check once the status and a non-empty trace are confirmed. The trace has a line
// per frame, so a frozen or held display shows up as a gap or as an early last frame.
struct SimRun {
  std::vector<std::string> trace;
  std::string ini;
  int status;
  // Field of the first frame at or after `frame`.
  long at(int frame, const std::string& field) const {
    for (const std::string& line : trace)
      if (int_field(line, "frame") >= frame) return int_field(line, field);
    // Reached when the run ended before that frame; the value matches none of the expected
    // settings, so the check fails instead of reading an older frame.
    return -999;
  }
  // Largest time between two neighbouring trace lines, or 0 when there are fewer than two.
  long longest_gap_ms() const {
    long gap = 0;
    for (size_t i = 1; i < trace.size(); ++i)
      gap = std::max(gap, int_field(trace[i], "t_ms") - int_field(trace[i - 1], "t_ms"));
    return gap;
  }
  long last_frame() const { return trace.empty() ? 0 : int_field(trace.back(), "frame"); }
};

// Runs the script from the default settings.
SimRun run_script(const std::string& script) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  dir.write("script.txt", script);
  auto result =
      testing_support::run_sim({"--dir", dir.path().string(), "--script", (dir / "script.txt").string(),
                                "--trace", (dir / "trace.jsonl").string()});
  // Filled by position, in the order trace, ini, status, with both files read while dir still
  // exists.
  return {lines_of(dir.read("trace.jsonl")), dir.read("TORMELD.INI"), result.status};
}

// The line end is part of the match, so "Barcolor: 1" is not found in "Barcolor: 10". Both kinds
// of line end are accepted.
bool has_line(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos || text.find(line + "\r\n") != std::string::npos;
}

// The check sees the finished run; it cannot act while the program is still going.
struct Scripted {
  const char* name;
  const char* script;
  std::function<void(const SimRun&)> check;
};

class SimRuns : public testing::TestWithParam<Scripted> {};

TEST_P(SimRuns, Script) {
  SimRun run = run_script(GetParam().script);
  EXPECT_EQ(run.status, 0);
  // Stops here if there are no frames, since the checks draw their conclusions from the trace.
  ASSERT_FALSE(run.trace.empty());
  GetParam().check(run);
}

// An f event is tied to a frame number and a t event to a time in milliseconds. Input meant to
// arrive during a freeze or a held slider uses t, because no frames pass then and an f event would
// not come up. In the first case the colour goes 0, 1 and back to 0 through Load before the second
// Save, so the file must say 0.
const Scripted scripts[] = {
    {"SaveChangeColourLoadRestoresIt",
     "f10 click left 340 25\nf20 click left 100 300\nf30 click left 280 25\nf40 click left 340 25\nf50 "
     "quit\n",
     [](const SimRun& r) { EXPECT_TRUE(has_line(r.ini, "Barcolor: 0")) << r.ini; }},
    {"SaveAfterAColourChangeKeepsIt",
     "f10 click left 340 25\nf20 click left 100 300\nf40 click left 340 25\nf50 quit\n",
     [](const SimRun& r) { EXPECT_TRUE(has_line(r.ini, "Barcolor: 1")) << r.ini; }},
    {"ChangesWithoutSaveAreNotWritten", "f10 click left 100 300\nf20 click left 50 69\nf50 quit\n",
     [](const SimRun& r) {
       // The colour and mode did change during the run, but with no click on Save the file keeps
       // its defaults.
       EXPECT_TRUE(has_line(r.ini, "Barcolor: 0"));
       EXPECT_TRUE(has_line(r.ini, "Graph type: 1"));
     }},
    {"ModesFromTheMenu", "f10 click left 50 69\nf20 click left 200 40\nf30 click left 200 55\nf40 quit\n",
     [](const SimRun& r) {
       // Sampled five frames after each click, and five before the next one.
       EXPECT_EQ(r.at(15, "mode"), 2);
       EXPECT_EQ(r.at(25, "mode"), 7);
       EXPECT_EQ(r.at(35, "mode"), 3);
     }},
    {"WindowClicksCycle", "f10 click left 590 50\nf20 click left 590 50\nf30 quit\n",
     [](const SimRun& r) {
       // The default settings start at window 1, so two clicks give 2 and then 3.
       EXPECT_EQ(r.at(5, "windfunc"), 1);
       EXPECT_EQ(r.at(15, "windfunc"), 2);
       EXPECT_EQ(r.at(25, "windfunc"), 3);
     }},
    {"ExitSpectrumEndsTheRun", "f10 click left 300 40\nf100 quit\n",
     [](const SimRun& r) { EXPECT_LE(r.last_frame(), 13); }},
    {"EscapeEndsTheRun", "f10 key Esc\nf100 quit\n", [](const SimRun& r) { EXPECT_LE(r.last_frame(), 11); }},
    {"RightClickHidesAndShowsTheBar", "f10 click right 300 300\nf20 click right 300 300\nf30 quit\n",
     [](const SimRun& r) {
       EXPECT_EQ(r.at(5, "menu"), 1);
       EXPECT_EQ(r.at(15, "menu"), 0);
       EXPECT_EQ(r.at(25, "menu"), 1);
     }},
    {"HelpKeyThenAClickOnExitOnlyCloses", "f10 key F1\nf20 click left 300 40\nf30 quit\n",
     [](const SimRun& r) {
       EXPECT_EQ(r.at(15, "help"), 1);
       EXPECT_EQ(r.at(25, "help"), 0);
       // Closing the panel brings the bar back, as the panel had taken its place.
       EXPECT_EQ(r.at(25, "menu"), 1);
       EXPECT_GE(r.last_frame(), 30) << "the click did not end the program";
     }},
    {"FreezeHoldsFramesUntilEscapeThenRunsOn", "f10 click left 200 70\nt9000 key Esc\nf40 quit\n",
     [](const SimRun& r) {
       // Frame 40 can be reached only if the program runs on after Escape has ended the freeze.
       EXPECT_GE(r.last_frame(), 40);
       EXPECT_GE(r.longest_gap_ms(), 3000) << "no frame while frozen";
     }},
    {"ScaleSliderHeldToTheLeftEnd", "f10 down left 376 30\nt9000 up left 376 30\nf60 quit\n",
     [](const SimRun& r) { EXPECT_EQ(r.at(30, "ys"), 21); }},
    {"QuitWhileTheMicSliderIsHeld", "f10 down left 380 50\nt8000 quit\n",
     [](const SimRun& r) { EXPECT_LE(r.last_frame(), 13) << "the held slider holds the frames"; }},
    {"QuitWhileTheGridDepthSliderIsHeld",
     "f5 click left 200 40\nf10 click left 200 70\nt6000 down left 126 155\nt8000 quit\n",
     [](const SimRun& r) {
       // Confirms that the grid was on before the freeze at frame 10, so that the press at 6000 ms
       // lands on the depth slider. The quit at 8000 ms comes while it is still held, and the few
       // frames left show that the hold ended the run.
       EXPECT_EQ(r.at(8, "mode"), 7);
       EXPECT_LE(r.last_frame(), 13);
     }},
    {"QuitWhileTheCursorRunsAtTheLastBin",
     "f5 click left 50 69\nf10 click left 200 70\nt6000 down left 639 300\nt8000 quit\n",
     [](const SimRun& r) {
       // The same check for the Voice Analyzer, whose cursor is being driven at the right edge, x
       // 639, when the quit arrives.
       EXPECT_EQ(r.at(8, "mode"), 2);
       EXPECT_LE(r.last_frame(), 13);
     }},
    {"SensitivityAndRangeKeys", "f10 key Down\nf10 key Down\nf20 key 3\nf30 quit\n",
     [](const SimRun& r) {
       // Down raises the sensitivity number, here from the default of 1 to 3 with two keys in the
       // same frame.
       EXPECT_EQ(r.at(15, "ys"), 3);
       EXPECT_EQ(r.at(25, "bar_range"), 3);
     }},
};
INSTANTIATE_TEST_SUITE_P(Menu, SimRuns, testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui_test
