// Whole runs of the program on the simulated PC: start-up order, shutdown and
// every failure path, observed through what is printed, the settings file, the
// platform log and the trace.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/sim_run.h"

namespace {

using testing_support::default_settings;
using testing_support::int_array;
using testing_support::int_field;
using testing_support::lines_of;
using testing_support::run_sim;
using testing_support::ScratchDir;

// A settings file the writer would not produce: a second run can tell whether it was rewritten.
std::string settings_with_marker() { return default_settings() + "# written by hand\n"; }

// Runs the program once, in the constructor, and keeps its result, platform log and trace for the
// test to examine. Each object has its own scratch folder, so runs cannot see one another's
// settings.
struct ProgramRunResult {
  ScratchDir dir;
  testing_support::SimResult result;
  std::vector<std::string> log;
  std::vector<std::string> trace;

  explicit ProgramRunResult(std::vector<std::string> args,
                            const std::string& settings = settings_with_marker()) {
    // An empty string means that no settings file is written; the default text carries the marker
    // line that settings_rewritten looks for.
    if (!settings.empty()) dir.write("TORMELD.INI", settings);
    std::vector<std::string> all = {"--dir",   dir.path().string(),
                                    "--pclog", (dir / "pc.log").string(),
                                    "--trace", (dir / "trace.jsonl").string()};
    all.insert(all.end(), args.begin(), args.end());
    result = run_sim(all);
    log = lines_of(dir.read("pc.log"));
    trace = lines_of(dir.read("trace.jsonl"));
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // Index of the first log line that starts with the prefix, or -1 when there is none; rfind with
  // position 0 can match only at the start of a line.
  long position(const std::string& prefix) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) return long(i);
    return -1;
  }
  // The program writes the file without the marker, so the marker's absence shows that the
  // settings were saved during the run.
  bool settings_rewritten() const {
    return dir.read("TORMELD.INI").find("# written by hand") == std::string::npos;
  }
};

TEST(ProgramRun, StartsUpRunsFramesAndShutsDownInOrder) {
  ProgramRunResult run({"--frames", "5"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.trace.size(), 5u);
  EXPECT_TRUE(run.settings_rewritten());
  EXPECT_EQ(run.dir.read("TORMELD.INI"), default_settings());

  const long title = run.position("program kvimo1.dat /W3 /DIS /FAD /KEY");
  const long mixer_init = run.position("mixer init");
  const long save_0_6 = run.position("mixer get 0 6");
  const long mute_0_13 = run.position("mixer set 0 13 0");
  const long aux_left = run.position("mixer set 64 3 100");
  const long mic = run.position("mixer set 64 5 100");
  const long open = run.position("kit open -1 -1 4 4");
  const long rate = run.position("kit rate 22050 0 0 16");
  const long record = run.position("kit record 1024");
  const long close = run.position("kit close");
  const long closing = run.position("program kvimo2.dat /W2 /FAD");
  // A missing line has position -1, which could pass the order checks below as an early event, so
  // presence is asserted first.
  for (long at : {title, mixer_init, save_0_6, mute_0_13, aux_left, mic, open, rate, record, close, closing})
    ASSERT_GE(at, 0);
  EXPECT_LT(title, mixer_init);
  EXPECT_LT(mixer_init, save_0_6);
  EXPECT_LT(save_0_6, mute_0_13);
  EXPECT_LT(mute_0_13, aux_left) << "the card's outputs are muted before the snapshot sets the inputs";
  EXPECT_LT(aux_left, mic);
  EXPECT_LT(mic, open);
  EXPECT_LT(open, rate);
  EXPECT_LT(rate, record);
  EXPECT_LT(record, close);
  EXPECT_LT(close, closing);
}

TEST(ProgramRun, ShutdownRestoresTheCardOutputLevels) {
  ProgramRunResult run({"--frames", "2"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // The level read at start-up is written back after capture closed.
  std::string saved;
  // The prefix is 17 characters long, so substr(17) leaves only the level; if several reads were
  // logged, the last one counts.
  for (const std::string& line : run.log)
    if (line.rfind("mixer get 0 6 -> ", 0) == 0) saved = line.substr(17);
  ASSERT_FALSE(saved.empty());
  const long close = run.position("kit close");
  bool restored = false;
  // The search begins at the close, so a level set during start-up does not count. Without a
  // close, -1 converts to the largest size_t, the loop does not run and the test fails.
  for (size_t i = size_t(close); i < run.log.size(); ++i) restored |= run.log[i] == "mixer set 0 6 " + saved;
  EXPECT_TRUE(restored);
}

// One way for a run to fail and what it must leave behind. The run starts with the marked settings
// file, so settings_written is false where that file must still have its marker.
struct Failure {
  const char* name;
  std::vector<std::string> args;
  const char* printed;
  int status;
  bool settings_written;
  bool closing_picture;
  size_t frames;
};

// GoogleTest finds this by its name and signature and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ProgramFailure : public testing::TestWithParam<Failure> {};

TEST_P(ProgramFailure, PrintsItsLineAndEndsAsSpecified) {
  const Failure& f = GetParam();
  ProgramRunResult run(f.args);
  EXPECT_EQ(run.result.status, f.status) << run.result.err;
  EXPECT_NE(run.result.out.find(f.printed), std::string::npos) << "stdout: " << run.result.out;
  EXPECT_EQ(run.settings_rewritten(), f.settings_written);
  EXPECT_EQ(run.position("program kvimo2.dat") >= 0, f.closing_picture);
  EXPECT_EQ(run.trace.size(), f.frames);
}

// Failures to open the kit or set its rate still end with status 0, saved settings and the closing
// picture; the other failures end with status 1 and neither. With queue:3 the run stops after two
// of the ten frames. The last argument turns the case name into part of the test name, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryPath, ProgramFailure,
    testing::Values(
        Failure{"open", {"--kit-fail", "open"}, "Error trying to open PCM buffering.\n", 0, true, true, 0},
        Failure{"rate", {"--kit-fail", "rate"}, "Error setting sample rate.\n", 0, true, true, 0},
        Failure{"record", {"--kit-fail", "record"}, "Error recording block.\n", 1, false, false, 0},
        Failure{"queue",
                {"--kit-fail", "queue:3", "--frames", "10"},
                "Error recording block.\n",
                1,
                false,
                false,
                2},
        Failure{"graphics", {"--graphics-fail"}, "Press any key to halt:", 1, false, false, 0},
        Failure{"buffers",
                {"--alloc-fail", "1"},
                "Unable to allocate enough memory for the buffers!\n",
                1,
                false,
                false,
                0},
        Failure{"sine_table",
                {"--alloc-fail", "5"},
                "Error allocating memory for Sine table.\n",
                1,
                false,
                false,
                0},
        Failure{"bit_reversed",
                {"--alloc-fail", "6"},
                "Error allocating memory for BitReversed.\n",
                1,
                false,
                false,
                0}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(ProgramRun, GraphicsFailureNamesTheError) {
  ProgramRunResult run({"--graphics-fail"});
  EXPECT_EQ(run.result.out.rfind("Graphics error: ", 0), 0u) << run.result.out;
}

TEST(ProgramRun, CaptureFailureRestoresTheMixer) {
  ProgramRunResult run({"--kit-fail", "open"});
  const long close = run.position("kit close");
  ASSERT_GE(close, 0);
  EXPECT_GE(run.position("mixer set 0 13 "), 0);
  EXPECT_GT(long(run.log.size()) - 1, close);
}

TEST(ProgramRun, EscapeEndsTheLoopWithoutAnotherFrame) {
  ScratchDir scripts;
  // Escape arrives in frame 3, and that frame is still traced: three lines, far short of the limit
  // of 50.
  scripts.write("esc.txt", "f3 key Esc\n");
  ProgramRunResult run({"--script", (scripts / "esc.txt").string(), "--frames", "50"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.trace.size(), 3u);
}

TEST(ProgramRun, ClippingFlashBlinksEveryOtherFrame) {
  ProgramRunResult run({"--mic", "square:1000:1.0", "--frames", "6"}, default_settings("Flash type", 3));
  ASSERT_EQ(run.trace.size(), 6u);
  for (size_t i = 0; i < run.trace.size(); ++i) {
    EXPECT_EQ(int_field(run.trace[i], "clip"), 1);
    std::vector<int> bg = int_array(run.trace[i], "bg");
    // Index 0 is frame 1, so odd frames show 40, 40, 40 and even frames 0, 0, 10, while clip stays
    // 1 in all six.
    std::vector<int> expected = i % 2 == 0 ? std::vector<int>{40, 40, 40} : std::vector<int>{0, 0, 10};
    EXPECT_EQ(bg, expected) << "frame " << i + 1;
  }
}

TEST(ProgramRun, DisplayValuesStayBelowTheTopLimit) {
  ScratchDir scripts;
  scripts.write("hide.txt", "f3 click right 320 240\n");
  ProgramRunResult run({"--mic", "sweep:50:10000:1:0.9", "--frames", "12", "--trace-cols", "--script",
                        (scripts / "hide.txt").string()});
  ASSERT_EQ(run.trace.size(), 12u);
  for (const std::string& line : run.trace) {
    std::vector<int> cols = int_array(line, "cols");
    ASSERT_EQ(cols.size(), 639u);
    // The limit depends on the menu bar: 100 while it shows, 25 once the right click has hidden
    // it. Equality with the smallest value proves both that the limit is reached and that no
    // column passes it.
    int top = int_field(line, "menu") ? 100 : 25;
    EXPECT_EQ(*std::min_element(cols.begin(), cols.end()), top)
        << "a loud sweep at full sensitivity reaches the limit";
  }
  // The first and last frames differ in menu state, so both limits were tested.
  EXPECT_EQ(int_field(run.trace.front(), "menu"), 1);
  EXPECT_EQ(int_field(run.trace.back(), "menu"), 0);
}

TEST(ProgramRun, WorksWithoutMouseOrMixerDriver) {
  ProgramRunResult run({"--no-mouse", "--no-mixer", "--frames", "4"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.trace.size(), 4u);
}

}  // namespace
