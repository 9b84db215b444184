// The settings file across whole runs of the program on the simulated PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_fixture.h"
#include "support/sim_run.h"

namespace {

using testing_support::default_settings;
using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

// The constructor does the complete run, and the folder lives as long as the object, so a test can
// still read the files the program left.
struct SettingsRun {
  ScratchDir dir;
  testing_support::SimResult result;
  std::vector<std::string> trace;

  // A null pointer means no settings file at all, which is not the same as an empty one.
  SettingsRun(const std::string* settings, int frames) {
    if (settings) dir.write("TORMELD.INI", *settings);
    result = testing_support::run_sim({"--dir", dir.path().string(), "--trace",
                                       (dir / "trace.jsonl").string(), "--frames", std::to_string(frames)});
    trace = lines_of(dir.read("trace.jsonl"));
  }
};

TEST(ProgramSettings, FirstRunReportsTheMissingFileAndCreatesItFromTheDefaults) {
  SettingsRun run(nullptr, 3);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.result.out.find("Error opening input file: TORMELD.INI, Now using defaults...\n"
                                "Be sure that the file tormeld.ini is in the same directory\n"
                                "as TORMELD.EXE. You can also create a new file by clicking\n"
                                "'save' in the menu.\n"),
            std::string::npos)
      << run.result.out;
  // Compared as a whole, so order, spelling and line ends of the new file count as well.
  EXPECT_EQ(run.dir.read("TORMELD.INI"), default_settings());
  EXPECT_EQ(settings_test::temporaries(run.dir.path()), std::vector<std::string>{});
}

TEST(ProgramSettings, OutOfRangeValuesRunSafelyAndAreWrittenBackAsRead) {
  // Only six keys are given; the others have to come from the defaults.
  const std::string file =
      "Graph type: 7\nScale: 99\nGrid depth: 70000\nSpectrum range: 9\nWindow: -4\nBarcolor: 12\n";
  SettingsRun run(&file, 4);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // With an empty trace the loop below would pass without checking anything.
  ASSERT_FALSE(run.trace.empty());
  for (const std::string& frame : run.trace) {
    EXPECT_EQ(int_field(frame, "mode"), 7);
    // The display works with 21 although the file says 99; the 99 itself is kept and written back
    // below.
    EXPECT_EQ(int_field(frame, "ys"), 21);
    EXPECT_EQ(int_field(frame, "bar_range"), 9) << "an unknown range keeps range 1's bands";
    EXPECT_EQ(int_field(frame, "windfunc"), -4) << "an unknown window computes Hamming";
  }
  const std::string written = run.dir.read("TORMELD.INI");
  // Grid depth comes back as 32767 because 70000 is already cut to the 16-bit limit when read.
  // Auxvol and Grid type were not in the file and are added with their default of 0.
  for (const char* line : {"Graph type: 7\n", "Scale: 99\n", "Grid depth: 32767\n", "Spectrum range: 9\n",
                           "Window: -4\n", "Barcolor: 12\n", "Auxvol: 0\n", "Grid type: 0\n"})
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
}

}  // namespace
