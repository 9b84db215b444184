// Whole runs of the built tormeld-sim.
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::int_array;
using testing_support::int_field;
using testing_support::lines_of;
using testing_support::run_sim;
using testing_support::ScratchDir;
using testing_support::SimResult;

// Runs the simulator in a scratch folder and judges each run by its exit status, output streams,
// trace lines and PNG files. The fixture keeps the program's own folder, "work", apart from the
// files a test asks for, so the two can be told apart afterwards. Most tests go through run(),
// which supplies that folder; run_from() starts the process itself because there the starting
// folder is what matters. This constant is the frame count that a run ended by its script has to
// stay below.
constexpr std::size_t sim_default_frames = 430;

using testing_support::names_in;

// Reads only the header, which is enough for the size. Since no pixels are read to finish the
// image, png_image_free has to release the reader. On failure width and height stay as they were.
bool png_size(const fs::path& file, unsigned& width, unsigned& height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  width = image.width;
  height = image.height;
  png_image_free(&image);
  return true;
}

class Runs : public testing::Test {
 protected:
  // The settings file has to be there before a run, or the program waits for a key and prints
  // lines of its own at start-up.
  void SetUp() override {
    fs::create_directory(dir / "work");
    dir.write("work/TORMELD.INI", testing_support::default_settings());
  }
  // Runs with the program's working folder in the scratch folder.
  SimResult run(std::vector<std::string> args) {
    // Goes in front, so a test's own arguments follow it and can give a second "--dir".
    args.insert(args.begin(), {"--dir", (dir / "work").string()});
    return run_sim(args);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // GoogleTest builds a new fixture for each test, so no test sees another's files.
  ScratchDir dir;
};

TEST_F(Runs, TwoIdenticalRunsWriteIdenticalBytes) {
  dir.write("s.txt", "t3000 click right 320 240\nf40 shot " + path("s.png") + "\nt4500 key Up\n");
  for (const char* suffix : {"1", "2"}) {
    std::string n = suffix;
    SimResult r = run({"--frames", "80", "--script", path("s.txt"), "--shot", "60:" + path("a" + n + ".png"),
                       "--trace", path("t" + n + ".jsonl"), "--trace-cols", "--aux", "noise:0.2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The script names a fixed file, so the second run would overwrite the first picture without
    // this rename.
    fs::rename(dir / "s.png", dir / ("s" + n + ".png"));
  }
  // Two empty traces would also be equal, so this makes the comparison below mean something.
  EXPECT_FALSE(dir.read("t1.jsonl").empty());
  EXPECT_EQ(dir.read("t1.jsonl"), dir.read("t2.jsonl"));
  EXPECT_EQ(dir.read("a1.png"), dir.read("a2.png"));
  EXPECT_EQ(dir.read("s1.png"), dir.read("s2.png"));
  auto lines = lines_of(dir.read("t1.jsonl"));
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(int_array(lines.back(), "cols").size(), 639u);
}

TEST_F(Runs, FramesAndShotWriteAFullScreenPng) {
  SimResult r = run({"--frames", "200", "--shot", "100:" + path("a.png"), "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  unsigned width = 0, height = 0;
  ASSERT_TRUE(png_size(dir / "a.png", width, height));
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  auto lines = lines_of(dir.read("t.jsonl"));
  ASSERT_EQ(lines.size(), 200u);
  long previous = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(int_field(lines[i], "frame"), static_cast<long>(i + 1));
    long t = int_field(lines[i], "t_ms");
    // Times may repeat from one frame to the next but must not go back; -1 lets the first frame
    // start at 0.
    EXPECT_GE(t, previous);
    previous = t;
    EXPECT_EQ(int_array(lines[i], "bands").size(), 14u);
    EXPECT_EQ(int_array(lines[i], "bg").size(), 3u);
  }
  // 200 blocks of 512 samples take about 4.6 s of audio.
  EXPECT_NEAR(int_field(lines.back(), "t_ms") - int_field(lines.front(), "t_ms"), 199 * 512 * 1000 / 22050,
              50);
}

TEST_F(Runs, TheInputsReachTheBlocks) {
  // Each call overwrites the same trace file and returns the bands of the last frame, by when the
  // input has had 30 frames to show.
  auto bands_of = [&](const std::string& mic) {
    SimResult r = run({"--frames", "30", "--mic", mic, "--trace", path("t.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    return int_array(lines_of(dir.read("t.jsonl")).back(), "bands");
  };
  std::vector<int> silent = bands_of("silence");
  std::vector<int> tone = bands_of("tone:1000");
  // Smaller rows are louder.
  EXPECT_LT(*std::min_element(tone.begin(), tone.end()) + 100,
            *std::min_element(silent.begin(), silent.end()));
}

TEST_F(Runs, TraceOnStandardOutputKeepsLinesWhole) {
  fs::remove(dir / "work/TORMELD.INI");  // the program then prints its own lines
  // Trace and log share one stream here. Each line must be either a whole JSON object or free of
  // braces, so a log line breaking into a trace line would be caught.
  SimResult r = run({"--frames", "20", "--trace", "-", "--pclog", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  int frames = 0;
  for (const std::string& line : lines_of(r.out)) {
    if (line.front() == '{') {
      EXPECT_EQ(line.back(), '}') << line;
      ++frames;
    } else {
      EXPECT_EQ(line.find('{'), std::string::npos) << line;
    }
  }
  EXPECT_EQ(frames, 20);
  // Proves that the log really went to the same stream; otherwise the check on mixed lines would
  // pass with nothing mixed in.
  EXPECT_NE(r.out.find("kit open"), std::string::npos);
}

TEST_F(Runs, ScriptQuitEndsTheRunEarly) {
  dir.write("s.txt", "t6000 quit\n");
  // No frame limit is given. At 512 samples a block, 430 frames last about 10 s of audio, so a
  // quit at 6 s has to come before the default end.
  SimResult r = run({"--script", path("s.txt"), "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("t.jsonl"));
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(int_field(lines.back(), "t_ms"), 6000);
  EXPECT_LT(lines.size(), sim_default_frames);
  EXPECT_TRUE(fs::exists(dir / "work/TORMELD.INI"));
}

// A block alone takes about 23 ms (512 / 22050), so gaps of 100 ms can only come from the delay.
TEST_F(Runs, FrameDelaySlowsTheFrames) {
  SimResult r = run({"--frames", "10", "--frame-delay", "100", "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("t.jsonl"));
  ASSERT_EQ(lines.size(), 10u);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_GE(int_field(lines[i], "t_ms") - int_field(lines[i - 1], "t_ms"), 100);
}

TEST_F(Runs, NativeWavFileFeedsTheMicrophone) {
  SF_INFO info = {};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path("m.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<short> samples(22050 * 2);
  // A square wave with a period of 50 samples, so 441 Hz at 22050 samples a second, two seconds
  // long.
  for (std::size_t k = 0; k < samples.size(); ++k)
    samples[k] = static_cast<short>(k % 50 < 25 ? 8000 : -8000);
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing completes the WAV header and the data on disk, so it has to come before the run that
  // reads the file.
  sf_close(file);
  SimResult r = run({"--frames", "20", "--mic", path("m.wav"), "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto bands = int_array(lines_of(dir.read("t.jsonl")).back(), "bands");
  EXPECT_LT(*std::min_element(bands.begin(), bands.end()), 350);
}

TEST_F(Runs, HelpDescribesTheOptions) {
  SimResult r = run_sim({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--mic", "--aux", "--frames", "--script", "--shot", "--trace", "--trace-cols",
                             "--dir", "--window", "--paced", "--kit-fail", "--no-mouse", "--no-mixer",
                             "--graphics-fail", "--alloc-fail", "--pclog", "--frame-delay"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Runs, PlatformFailuresEndWithTheProgramsStatus) {
  // A kit that fails to open still lets the run end with 0, while one that fails later, at
  // "queue:5", ends it with 1. A missing mouse and mixer are no failure either.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--graphics-fail"}, 1},
      {{"--alloc-fail", "1"}, 1},
      {{"--kit-fail", "queue:5"}, 1},
      {{"--kit-fail", "open"}, 0},
      {{"--no-mouse", "--no-mixer", "--frames", "10"}, 0},
  };
  for (const auto& [args, status] : cases) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--trace", path("t.jsonl")});
    SimResult r = run(all);
    EXPECT_EQ(r.status, status) << args[0] << ": " << r.out << r.err;
    // These failures are the program's own, so standard error stays empty, unlike with refused
    // arguments.
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

TEST_F(Runs, BadInputIsOneLineAndWritesNothing) {
  dir.write("bad.txt", "t100 key a\nt200 key NoSuchKey\n");
  dir.write("junk.wav", "not a sound file at all");
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"--frames", "0"},
      {"--frames", "many"},
      {"--shot", "abc"},
      {"--mic", "tone:abc"},
      {"--aux", "sweep:1:2"},
      {"--mic", path("junk.wav")},
      {"--mic", path("missing.wav")},
      {"--script", path("bad.txt")},
      {"--script", path("missing.txt")},
      {"--dir", path("no-such-folder")},
      {"--kit-fail", "sometimes"},
      {"--alloc-fail", "-1"},
      {"--trace", path("no-such-folder/t.jsonl")},
  };
  // Taken after the bad input files are written, so that any new name later on must come from a
  // run.
  std::set<std::string> before = names_in(dir.path());
  std::string settings_before = dir.read("work/TORMELD.INI");
  for (const auto& args : cases) {
    // Valid outputs go with each bad argument. If one were opened before all arguments had been
    // checked, its file would show up in the folder listing.
    std::vector<std::string> all = {"--trace", path("t.jsonl"), "--shot", "1:" + path("a.png"),
                                    "--pclog", path("log.txt")};
    all.insert(all.end(), args.begin(), args.end());
    SimResult r = run(all);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(r.out.empty()) << args[0] << ": " << r.out;
    // rfind with position 0 matches only at the start, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("tormeld-sim: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(names_in(dir.path()), before) << args[0];
    EXPECT_EQ(dir.read("work/TORMELD.INI"), settings_before);
  }
  // The bad key is on the second line, and the message has to point there.
  SimResult r = run({"--script", path("bad.txt")});
  EXPECT_NE(r.err.find("bad.txt:2:"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Runs tormeld-sim from `start` (its working folder when it starts).
int run_from(const fs::path& start, const std::vector<std::string>& args) {
  // Forks so that only the child changes folder and streams. Returns the exit status, 127 if the
  // child could not be set up or started, or -1 if a signal ended it.
  pid_t child = fork();
  if (child == 0) {
    // execv takes pointers to writable strings, so the arguments are copied; argv points into the
    // copies, which must stay alive and unchanged until the call.
    std::vector<std::string> copies = args;
    std::string program = testing_support::sim_path().string();
    std::vector<char*> argv = {program.data()};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (chdir(start.c_str()) != 0 || !freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout))
      _exit(127);
    // Returns only on failure. _exit then leaves the child without running the exit handlers or
    // flushing the stream buffers inherited from the test process.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Runs, RelativePathsAreTakenFromTheStartFolderNotTheProgramsFolder) {
  dir.write("s.txt", "f5 shot scripted.png\n");
  ASSERT_EQ(run_from(dir.path(), {"--dir", "work", "--frames", "10", "--script", "s.txt", "--shot",
                                  "3:frame.png", "--trace", "t.jsonl", "--pclog", "log.txt"}),
            0);
  for (const char* name : {"scripted.png", "frame.png", "t.jsonl", "log.txt"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
    EXPECT_FALSE(dir.exists(std::string("work/") + name)) << name;
  }
  // Only the program's own settings file belongs in its folder; the outputs named on the command
  // line or in the script do not.
  EXPECT_TRUE(dir.exists("work/TORMELD.INI"));
}

TEST_F(Runs, AShotTheRunNeverReachedIsReported) {
  SimResult r =
      run({"--frames", "10", "--shot", "20:" + path("late.png"), "--shot", "5:" + path("early.png")});
  // Status 1, not the 2 of bad arguments: the request was valid and the run took place, so the
  // shot at frame 5 is still written.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("late.png"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frame 20"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.exists("early.png"));
  EXPECT_FALSE(dir.exists("late.png"));
}

}  // namespace

namespace {

TEST_F(Runs, AKeyWaitNoScriptedKeyCanAnswerReadsEscape) {
  // Space pauses; with no key left to end the pause it reads Escape, which
  // ends the program.
  dir.write("s.txt", "t6000 key Space\n");
  SimResult r = run({"--script", path("s.txt"), "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  auto lines = lines_of(dir.read("t.jsonl"));
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(int_field(lines.back(), "t_ms"), 6000);
}

}  // namespace

namespace {

TEST_F(Runs, ScriptShotAfterAFrameShowsThatFrame) {
  dir.write("s.txt", "f100 shot " + path("scripted.png") + "\n");
  SimResult r = run({"--frames", "110", "--script", path("s.txt"), "--shot", "100:" + path("frame.png"),
                     "--shot", "101:" + path("next.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("scripted.png"), dir.read("frame.png"));
  // Shows that the picture changes from frame 100 to 101; without that, a script shot taken one
  // frame late would pass unnoticed.
  EXPECT_NE(dir.read("next.png"), dir.read("frame.png"));
}

}  // namespace
