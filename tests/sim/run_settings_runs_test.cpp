// --mode, --range, --sensitivity, --window-function and --menu on whole runs:
// the first frame shows them, the settings file keeps its own values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

// Starts tormeld-sim with setting options on the command line and judges it by its trace, its
// error text and the settings file. A Case travels from the value table into the test as extra
// arguments plus the five numbers that every traced frame must then carry. A number whose option
// is absent has to come out as the settings file gives it. The refused cases take the opposite
// path: they need status 2, one line of error and no settings file left behind.
struct Case {
  std::vector<std::string> args;
  long mode, ys, windfunc, bar_range, menu;
};

class RunSettingsRun : public testing::TestWithParam<Case> {};

TEST_P(RunSettingsRun, TheFirstFrameShowsThemAndTheFileIsKept) {
  ScratchDir dir;
  const std::string file = testing_support::default_settings("Graph type", 3);
  dir.write("TORMELD.INI", file);
  std::vector<std::string> args = {"--dir", dir.path().string(), "--frames", "2", "--trace", "-"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  testing_support::SimResult r = testing_support::run_sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> trace = lines_of(r.out);
  // Two frames are asked for and both are checked, so an option that held for the first frame only
  // would fail.
  ASSERT_EQ(trace.size(), 2u);
  for (const std::string& frame : trace) {
    EXPECT_EQ(int_field(frame, "mode"), GetParam().mode) << frame;
    EXPECT_EQ(int_field(frame, "ys"), GetParam().ys);
    EXPECT_EQ(int_field(frame, "windfunc"), GetParam().windfunc);
    EXPECT_EQ(int_field(frame, "bar_range"), GetParam().bar_range);
    EXPECT_EQ(int_field(frame, "menu"), GetParam().menu);
  }
  // Compares the whole text, so a run that saved its option values into the file would fail here.
  EXPECT_EQ(dir.read("TORMELD.INI"), file);
}

// The empty case shows the file's own values, such as mode 3 from "Graph type". The others mix
// numbers with names and "--x value" with "--x=value": "7" and "3d-grid-plot" both trace as mode
// 7.
INSTANTIATE_TEST_SUITE_P(
    Sim, RunSettingsRun,
    testing::Values(
        Case{{}, 3, 1, 1, 1, 1},
        Case{{"--mode", "7", "--range", "5", "--sensitivity", "21", "--window-function", "welch"},
             7,
             21,
             4,
             5,
             1},
        Case{
            {"--mode=Voice Analyzer", "--window-function", "Rectangular", "--menu", "hidden"}, 2, 1, 6, 1, 0},
        Case{{"--mode", "3d-grid-plot", "--menu", "shown", "--sensitivity", "4"}, 7, 4, 1, 1, 1},
        Case{{"--mode", "raw-sinus", "--menu", "hidden", "--range=2"}, 6, 1, 1, 2, 0}));

TEST(RunSettingsRuns, SensitivityAutoIsTheAutomaticSensitivity) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  // Returns the whole trace as text. It uses EXPECT because ASSERT can only stand in a function
  // returning void.
  auto trace = [&dir](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--dir", dir.path().string(), "--mic", "tone:440:1", "--frames",
                                     "200",   "--trace",           "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    testing_support::SimResult r = testing_support::run_sim(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string automatic = trace({"--sensitivity", "auto"});
  EXPECT_EQ(automatic, trace({"--auto-sensitivity"}));
  EXPECT_NE(automatic, trace({})) << "a full-scale tone moves the sensitivity";
  // With "auto" first and "1" second the trace equals a plain run, so the last value wins
  // outright.
  EXPECT_EQ(trace({"--sensitivity", "auto", "--sensitivity", "1"}), trace({})) << "the later one counts";
}

struct Bad {
  std::vector<std::string> args;
  const char* reason;
};

class RunSettingsRefused : public testing::TestWithParam<Bad> {};

TEST_P(RunSettingsRefused, WithOneLineAndStatus2) {
  ScratchDir dir;
  std::vector<std::string> args = {"--dir", dir.path().string(), "--frames", "1"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  testing_support::SimResult r = testing_support::run_sim(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
  // No settings file is written beforehand, so its absence shows that the refused run made none.
  EXPECT_FALSE(dir.exists("TORMELD.INI"));
}

// The numbers sit just outside what is accepted: 0 and 8 around modes up to 7, 22 above
// sensitivity 21. "Auto" fails although "auto" works, and window functions take no number.
// "--mode" alone works as a case because the case's arguments come last.
INSTANTIATE_TEST_SUITE_P(Sim, RunSettingsRefused,
                         testing::Values(Bad{{"--mode", "0"}, "--mode must be"},
                                         Bad{{"--mode", "8"}, "not '8'"},
                                         Bad{{"--mode", "disco"}, "not 'disco'"},
                                         Bad{{"--range", "6"}, "--range must be"},
                                         Bad{{"--sensitivity", "22"}, "--sensitivity must be"},
                                         Bad{{"--sensitivity", "Auto"}, "--sensitivity must be"},
                                         Bad{{"--window-function", "3"}, "--window-function must be"},
                                         Bad{{"--menu", "off"}, "--menu must be shown or hidden, not 'off'"},
                                         Bad{{"--menu", "hidden", "--no-mouse"}, "needs the mouse driver"},
                                         Bad{{"--mode"}, "--mode needs a value"}));

}  // namespace
