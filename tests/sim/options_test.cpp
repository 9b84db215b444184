// The command line and the checks made before a run starts.
#include "machines/sim/options.h"

#include <gtest/gtest.h>

#include "machines/sim/run_setup.h"
#include "support/sim_run.h"

namespace {

using testing_support::ScratchDir;

// For arguments that should be accepted. A refusal is recorded as a failure with its message, and
// the options are returned all the same.
sim::Options parse(std::vector<std::string> args) {
  sim::Options options;
  std::string error;
  EXPECT_TRUE(sim::parse_options(args, options, error)) << error;
  return options;
}

TEST(Options, DefaultsAndValues) {
  sim::Options d = parse({});
  EXPECT_EQ(d.mic, "demo");
  EXPECT_EQ(d.aux, "silence");
  // frames is optional so that "not given" can be told from a number.
  EXPECT_FALSE(d.frames.has_value());
  EXPECT_EQ(d.kit_failure, sim::KitFailure::none);

  // Both spellings, "--name value" and "--name=value", are mixed on purpose. A lone "-" must be
  // taken as a value although it starts like an option.
  sim::Options o = parse({"--mic",         "tone:440",   "--aux=noise",  "--frames",
                          "200",           "--shot",     "100:a.png",    "--shot=5:dir/b c.png",
                          "--trace",       "-",          "--trace-cols", "--dir",
                          "work",          "--window",   "--paced",      "--kit-fail",
                          "queue:3",       "--no-mouse", "--no-mixer",   "--graphics-fail",
                          "--alloc-fail",  "2",          "--pclog",      "log.txt",
                          "--frame-delay", "40",         "--script",     "s"});
  EXPECT_EQ(o.mic, "tone:440");
  EXPECT_EQ(o.aux, "noise");
  EXPECT_EQ(o.frames, 200u);
  ASSERT_EQ(o.shots.size(), 2u);
  // Shots keep the order of the command line, not of their frames: 100 stays before 5.
  EXPECT_EQ(o.shots[0].frame, 100u);
  EXPECT_EQ(o.shots[0].file, "a.png");
  EXPECT_EQ(o.shots[1].frame, 5u);
  EXPECT_EQ(o.shots[1].file, "dir/b c.png");
  EXPECT_EQ(o.trace, "-");
  EXPECT_TRUE(o.trace_cols && o.window && o.paced && o.no_mouse && o.no_mixer && o.graphics_fail);
  EXPECT_EQ(o.dir, "work");
  EXPECT_EQ(o.kit_failure, sim::KitFailure::queue);
  // "queue:3" sets two fields, the kind of failure and its number.
  EXPECT_EQ(o.kit_fail_queue, 3);
  EXPECT_EQ(o.alloc_fail, 2);
  EXPECT_EQ(o.pclog, "log.txt");
  EXPECT_EQ(o.frame_delay_ms, 40u);
  EXPECT_EQ(o.script, "s");

  // A repeated option with a single value takes the last one, unlike --shot above, which collects
  // them.
  EXPECT_EQ(parse({"--mic", "a", "--mic", "b"}).mic, "b");
  EXPECT_EQ(parse({"--kit-fail", "open"}).kit_failure, sim::KitFailure::open);
  EXPECT_EQ(parse({"--kit-fail", "rate"}).kit_failure, sim::KitFailure::rate);
  EXPECT_EQ(parse({"--kit-fail", "record"}).kit_failure, sim::KitFailure::record);
  // Zero is a valid delay, although --frames refuses it.
  EXPECT_EQ(parse({"--frame-delay", "0"}).frame_delay_ms, 0u);
  EXPECT_TRUE(parse({"--help"}).help);
}

TEST(Options, TimesAreSecondsOrMinutesAndSeconds) {
  // Fields are read from the right as seconds, minutes and hours: "1:15.5" is 60 + 15.5 = 75.5.
  // The first field may pass 59, so "90:00" is 90 * 60 = 5400.
  const std::pair<const char*, double> good[] = {{"75", 75},       {"1.5", 1.5},    {"1:15", 75},
                                                 {"1:15.5", 75.5}, {"0:00:30", 30}, {"90:00", 5400}};
  for (auto [text, seconds] : good) {
    auto t = sim::parse_time(text);
    ASSERT_TRUE(t) << text;
    EXPECT_DOUBLE_EQ(*t, seconds) << text;
  }
  // After a colon a field must be below 60, which rules out "1:60" and "0:61.0". Empty fields,
  // signs, exponents, words and a fourth field are refused too.
  for (const char* bad : {"", "-1", "1:60", "1:", ":5", "1e3", "a", "1:2:3:4", "1:-5", "nan", "0:61.0"})
    EXPECT_FALSE(sim::parse_time(bad)) << bad;
}

// reason is a part of the expected message, not all of it, so the wording around it can change
// without breaking the case.
struct BadArgs {
  std::vector<std::string> args;
  const char* reason;
};

class BadOptions : public testing::TestWithParam<BadArgs> {};

// Runs once for each BadArgs in the list below. Both the refusal and its reason are checked, so a
// case refused for a different reason does not pass unnoticed.
TEST_P(BadOptions, AreRefusedWithTheirReason) {
  sim::Options options;
  std::string error;
  EXPECT_FALSE(sim::parse_options(GetParam().args, options, error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BadOptions,
    testing::Values(
        BadArgs{{"--bogus"}, "unknown option '--bogus'"}, BadArgs{{"frames"}, "unknown option"},
        BadArgs{{"--frames"}, "--frames needs a value"}, BadArgs{{"--frames", "0"}, "--frames"},
        BadArgs{{"--frames", "-3"}, "--frames"}, BadArgs{{"--frames", "ten"}, "--frames"},
        BadArgs{{"--frames", "12x"}, "--frames"}, BadArgs{{"--frames="}, "needs a value"},
        BadArgs{{"--shot", "a.png"}, "--shot"}, BadArgs{{"--shot", "0:a.png"}, "--shot"},
        BadArgs{{"--shot", "5:"}, "--shot"}, BadArgs{{"--shot", "x:a.png"}, "--shot"},
        BadArgs{{"--kit-fail", "close"}, "--kit-fail"}, BadArgs{{"--kit-fail", "queue:0"}, "queue:N"},
        BadArgs{{"--kit-fail", "queue:"}, "queue:N"}, BadArgs{{"--alloc-fail", "0"}, "--alloc-fail"},
        BadArgs{{"--frame-delay", "20000"}, "--frame-delay"}, BadArgs{{"--window=yes"}, "takes no value"},
        BadArgs{{"--trace"}, "needs a value"}, BadArgs{{"--dir", ""}, "needs a value"}));

class Prepare : public testing::Test {
 protected:
  // Parsing has to succeed first, so a false result comes from prepare_run() and not from the
  // command line. The scratch folder plays the part of the folder the program was started in.
  bool prepare(std::vector<std::string> args, sim::PreparedRun& run) {
    sim::Options options;
    EXPECT_TRUE(sim::parse_options(args, options, error)) << error;
    return sim::prepare_run(options, dir.path(), run, error);
  }
  ScratchDir dir;
  // Shared by both steps of prepare() and readable after it, so tests can look at the message of
  // the last failure.
  std::string error;
};

TEST_F(Prepare, RelativePathsAreTakenFromTheStartFolder) {
  // "out" exists in the start folder but not in "work". Paths taken from --dir by mistake would
  // not find it.
  std::filesystem::create_directory(dir / "out");
  std::filesystem::create_directory(dir / "work");
  dir.write("s.txt", "t10 shot out/s.png\n");
  sim::PreparedRun run;
  ASSERT_TRUE(prepare({"--script", "s.txt", "--shot", "3:out/a.png", "--trace", "out/t.jsonl", "--dir",
                       "work", "--pclog", "-"},
                      run))
      << error;
  EXPECT_EQ(run.setup.shots.at(0).file, (dir / "out/a.png").string());
  // A shot named inside the script is resolved in the same way as one from the command line.
  EXPECT_EQ(run.setup.script.at(0).file, (dir / "out/s.png").string());
  EXPECT_EQ(run.trace, dir / "out/t.jsonl");
  // "-" means standard output and must not be turned into a path.
  EXPECT_EQ(run.pclog, "-");
  EXPECT_EQ(run.working_dir, dir / "work");
}

TEST_F(Prepare, BadInputsAreFoundBeforeTheRun) {
  dir.write("bad.txt", "t10 key a\nt20 wobble\n");
  // The script itself parses; its shot points into a folder that does not exist, which must be
  // found now and not when the shot falls due.
  dir.write("badshot.txt", "t10 shot nowhere/x.png\n");
  // Starts like a WAV file but has no valid content, so looking at the first bytes alone would not
  // catch it.
  dir.write("noise.wav", "RIFF garbage");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--script", "bad.txt"}, "bad.txt:2: unknown action"},
      {{"--script", "missing.txt"}, "cannot read script 'missing.txt'"},
      {{"--script", "badshot.txt"}, "badshot.txt:1: shot"},
      {{"--mic", "tone:x"}, "--mic: bad source 'tone:x'"},
      {{"--aux", "noise.wav"}, "--aux: cannot read sound file"},
      {{"--dir", "nowhere"}, "--dir 'nowhere' is not an existing folder"},
      {{"--shot", "1:nowhere/a.png"}, "does not exist"},
      {{"--trace", "nowhere/t.jsonl"}, "does not exist"},
      {{"--trace", "."}, "is a folder"},
      {{"--trace", "x", "--pclog", "x"}, "same file"},
  };
  // Each case gets a fresh PreparedRun, so nothing set up by one case is carried into the next.
  for (const auto& [args, reason] : cases) {
    sim::PreparedRun run;
    EXPECT_FALSE(prepare(args, run)) << args[0];
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
