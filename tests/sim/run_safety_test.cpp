// What a run may do to the files around it: no output over an input or over
// another output, nothing touched after a usage error, and the ordinary
// shutdown after a hang-up, a closed output pipe or a file at the size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;
using testing_support::SimResult;

using testing_support::names_in;

class RunSafety : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "work");
    dir.write("work/TORMELD.INI", testing_support::default_settings());
    SF_INFO info = {};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path("song.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(2000, 1000);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    song_ = dir.read("song.wav");
    dir.write("s.txt", "t100 key a\n");
  }
  // Runs from the scratch folder, so that relative names are taken from there.
  SimResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", "work", "--frames", "5"});
    return run_program(testing_support::sim_path(), args, dir.path());
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  ScratchDir dir;
  std::string song_;
};

TEST_F(RunSafety, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
  fs::create_symlink("song.wav", dir / "link.wav");
  dir.write("t.wav", "");
  const std::vector<std::string> cases[] = {
      {"--mic", "tone:440", "--aux", "song.wav", "--trace", "song.wav"},
      {"--script", "s.txt", "--pclog", "s.txt"},
      {"--trace", "x", "--pclog", "./x"},
      {"--trace", "x.png", "--shot", "5:x.png"},
      {"--shot", "5:s.txt", "--script", "s.txt"},
      {"--trace", "work/TORMELD.INI"},
      {"--pclog", "work/../work/TORMELD.INI"},
      {"--mic", "song.wav", "--pclog", "link.wav"},
      {"--trace", "out/../x", "--pclog", "x"},
  };
  fs::create_directory(dir / "out");
  const std::set<std::string> before = names_in(dir.path());
  for (const auto& args : cases) {
    SimResult r = run(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find("is the same file as"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(names_in(dir.path()), before) << args[1];
    EXPECT_EQ(dir.read("song.wav"), song_);
    EXPECT_EQ(dir.read("s.txt"), "t100 key a\n");
    EXPECT_EQ(dir.read("work/TORMELD.INI"), testing_support::default_settings());
  }
}

TEST_F(RunSafety, DevicesAndRepeatedShotsMayShareAFile) {
  dir.write("shots.txt", "t100 shot a.png\nt200 shot a.png\n");
  SimResult r = run({"--trace", "/dev/null", "--pclog", "/dev/null", "--script", "shots.txt", "--shot",
                     "2:a.png", "--shot", "4:a.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("a.png").substr(1, 3), "PNG");
}

// An output that cannot be opened is found before any other is touched.
TEST_F(RunSafety, AnOutputThatCannotBeOpenedLeavesTheOthersAsTheyWere) {
  dir.write("keep.jsonl", "keep\n");
  for (const auto& args : {std::vector<std::string>{"--trace", "keep.jsonl", "--pclog", "/proc/x"},
                           std::vector<std::string>{"--trace", "new.jsonl", "--pclog", "/proc/x"},
                           std::vector<std::string>{"--pclog", "keep.jsonl", "--trace", "/proc/x"}}) {
    SimResult r = run(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.err.find("tormeld-sim: cannot write '"), 0u) << r.err;
    EXPECT_EQ(dir.read("keep.jsonl"), "keep\n");
    EXPECT_FALSE(dir.exists("new.jsonl"));
  }
}

TEST_F(RunSafety, AWindowWithoutADisplayIsAUsageError) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  SimResult r = run({"--window"});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("tormeld-sim: --window", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// Starts tormeld-sim with `stdout_fd` as its standard output, with no file
// larger than `file_limit` bytes (as `ulimit -f`); its process id.
pid_t start(const std::vector<std::string>& args, int stdout_fd, const fs::path& err,
            rlim_t file_limit = RLIM_INFINITY) {
  const std::string sim = testing_support::sim_path().string();
  pid_t child = fork();
  if (child == 0) {
    const struct rlimit limit = {file_limit, file_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || dup2(stdout_fd, 1) < 0 || !freopen("/dev/null", "r", stdin) ||
        !freopen(err.c_str(), "w", stderr))
      _exit(126);
    std::vector<char*> argv{const_cast<char*>(sim.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(sim.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

int wait_status(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The terminal closed: SIGHUP is a quit request and the settings are written.
TEST_F(RunSafety, AHangUpRunsTheOrdinaryShutdown) {
  fs::remove(dir / "work/TORMELD.INI");
  dir.write("keys.txt", "t1 key a\n");  // answers the start-up key wait
  const int out = ::open("/dev/null", O_WRONLY);
  pid_t child = start({"--dir", (dir / "work").string(), "--paced", "--script", (dir / "keys.txt").string(),
                       "--frames", "100000"},
                      out, dir / "err.txt");
  ::close(out);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(child, SIGHUP);
  EXPECT_EQ(wait_status(child), 0) << dir.read("err.txt");
  EXPECT_EQ(dir.read("work/TORMELD.INI"), testing_support::default_settings());
}

// Nobody reads the trace any more: the run ends as after a quit request, with
// the settings written, and says that the trace was cut short.
TEST_F(RunSafety, AClosedTracePipeEndsTheRunNormally) {
  fs::remove(dir / "work/TORMELD.INI");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[0]);  // the reader is gone before the first line
  pid_t child = start({"--dir", (dir / "work").string(), "--trace", "-", "--frames", "100000"}, fds[1],
                      dir / "err.txt");
  ::close(fds[1]);
  EXPECT_EQ(wait_status(child), 1);
  EXPECT_EQ(dir.read("err.txt"), "tormeld-sim: could not write all of 'standard output': Broken pipe\n");
  EXPECT_EQ(dir.read("work/TORMELD.INI"), testing_support::default_settings());
}

// At the file size limit a write fails with EFBIG: reported as a full disk
// would be (one line, status 1), and the run still ends with its settings
// written. The limit lets the settings file (193 bytes) through, not the rest.
TEST_F(RunSafety, AFileAtTheSizeLimitIsReportedAndTheSettingsAreWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  std::vector<Case> cases = {
      {{"--trace", path("t.jsonl"), "--trace-cols"}, "could not write all of '" + path("t.jsonl") + "'"},
      {{"--pclog", path("p.log")}, "could not write all of '" + path("p.log") + "'"},
      {{"--shot", "5:" + path("a.png")}, "cannot write shot '" + path("a.png") + "'"},
  };
  if (TORMELD_VIDEO_BUILT) cases.push_back({{"--video", path("v.mkv")}, "--video '" + path("v.mkv") + "'"});
  dir.write("keys.txt", "t1 key a\n");  // answers the start-up key wait
  const int out = ::open("/dev/null", O_WRONLY);
  for (const Case& c : cases) {
    fs::remove(dir / "work/TORMELD.INI");
    std::vector<std::string> args = {"--dir", path("work"), "--script", path("keys.txt"), "--frames", "30"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    int status = wait_status(start(args, out, dir / "err.txt", 256));
    EXPECT_EQ(status, 1) << c.args[0];
    const std::string err = dir.read("err.txt");
    EXPECT_EQ(err.find("tormeld-sim: " + c.file), 0u) << err;
    EXPECT_NE(err.find(": File too large\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(dir.read("work/TORMELD.INI"), testing_support::default_settings()) << c.args[0];
  }
  ::close(out);
}

// The settings file itself over the limit: the program says it cannot write
// it and the one there stays whole.
TEST_F(RunSafety, ASettingsFileOverTheSizeLimitKeepsTheOldOne) {
  const std::string old = testing_support::default_settings("Scale", 2);
  dir.write("work/TORMELD.INI", old);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = start({"--dir", path("work"), "--frames", "5"}, fds[1], dir / "err.txt", 100);
  ::close(fds[1]);
  std::string console;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    console.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  EXPECT_EQ(wait_status(child), 0) << dir.read("err.txt");
  EXPECT_NE(console.find("TORMELD.INI"), std::string::npos) << console;
  EXPECT_EQ(dir.read("work/TORMELD.INI"), old);
}

}  // namespace
