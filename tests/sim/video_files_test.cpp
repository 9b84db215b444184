// What --video does to the file at its path: a video already there survives
// every failed, refused or killed run; a FIFO or device is streamed to or
// refused, never waited on or removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/video_helpers.h"
#include "support/sim_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::run_program;
using testing_support::run_sim;
using testing_support::ScratchDir;
using video_tests::tool;

const std::string old_video = "an older video, kept\n";

std::vector<int16_t> tone(std::size_t length) {
  std::vector<int16_t> s(length);
  for (std::size_t i = 0; i < length; ++i)
    s[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));
  return s;
}

// The old video as it was, and nothing else of ours beside it.
void expect_old_video_kept(const ScratchDir& dir, const std::string& name, const std::string& what) {
  EXPECT_TRUE(dir.read(name) == old_video) << what << ": the old video changed";
  for (const std::string& n : names_in(dir.path()))
    EXPECT_EQ(n.find(".tmp-"), std::string::npos) << what << ": " << n << " left behind";
}

struct FailedRun {
  const char* name;
  const char* video;
  std::vector<std::string> args;
  int status;
  const char* message;
};

TEST(VideoFiles, AnExistingVideoStaysWhenTheRunFails) {
  if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";
  const std::string long_name(300, 'n');
  const std::vector<FailedRun> cases = {
      {"an output that cannot be opened",
       "v.mp4",
       {"--trace", "/proc/tormeld-no-such-file"},
       2,
       "cannot write"},
      {"a trace name too long", "v.mkv", {"--trace", long_name}, 2, "File name too long"},
      {"no sound kit", "v.mkv", {"--kit-fail", "open"}, 1, "no video written"},
      {"no graphics", "v.webm", {"--graphics-fail"}, 1, "no video written"},
  };
  for (const FailedRun& c : cases) {
    ScratchDir dir;
    video_tests::write_wav(dir / "in.wav", tone(20 * 512), 22050, 1);
    dir.write(c.video, old_video);
    std::vector<std::string> args = {"--mic",   (dir / "in.wav").string(), "--dir",    dir.path().string(),
                                     "--video", (dir / c.video).string(),  "--frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run_sim(args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    expect_old_video_kept(dir, c.video, c.name);
  }
}

// A file size limit stands in for a full disk: the write fails (EFBIG, the
// signal ignored as the shell's trap leaves it), the partial file goes.
TEST(VideoFiles, AFullDiskRemovesThePartialFileAndKeepsTheOld) {
  if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";
  for (const char* name : {"v.mp4", "v.mkv"}) {
    ScratchDir dir;
    dir.write(name, old_video);
    const std::string command = "ulimit -f 64; trap '' XFSZ; exec " + testing_support::sim_path().string() +
                                " --mic noise --frames 200 --video-scale 1 --dir " + dir.path().string() +
                                " --video " + (dir / name).string();
    auto r = run_program("/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, 1) << name << ": " << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << name << ": " << r.err;
    expect_old_video_kept(dir, name, name);
  }
}

// Killed mid-run, the old video is still whole; the only trace of the run is
// a temporary file named as one.
TEST(VideoFiles, AKilledRunLeavesTheOldVideo) {
  if (!TORMELD_VIDEO_BUILT) GTEST_SKIP() << "built without video output";
  ScratchDir dir;
  dir.write("v.mp4", old_video);
  const std::string sim = testing_support::sim_path().string(), dir_arg = dir.path().string(),
                    video = (dir / "v.mp4").string();
  std::vector<const char*> argv = {sim.c_str(), "--mic",         "noise",   "--frames",    "100000",
                                   "--dir",     dir_arg.c_str(), "--video", video.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, sim.c_str(), &quiet, nullptr, const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  // Until the temporary file holds something, then a little longer.
  bool growing = false;
  for (int i = 0; i < 200 && !growing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string().rfind(".v.mp4.tmp-", 0) == 0 && fs::file_size(entry.path()) > 0)
        growing = true;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(growing) << "the run never began writing";
  EXPECT_TRUE(dir.read("v.mp4") == old_video) << "the old video changed";
  for (const std::string& n : names_in(dir.path()))
    EXPECT_TRUE(n == "v.mp4" || n == "TORMELD.INI" || (n.rfind(".v.mp4.tmp-", 0) == 0 && n.size() == 17))
        << n;
}

// Reads a FIFO to its end on a thread; the blocking open already counts as a
// reader for the program's open.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& fifo) : fifo_(fifo) {
    thread_ = std::thread([this] {
      int fd = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[65536];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes_.append(buffer, static_cast<std::size_t>(n));
      if (fd >= 0) ::close(fd);
    });
    // The reader is in its open before the run starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Everything read; a reader still waiting (the program never opened the
  // FIFO) is let go first.
  std::string finish() {
    int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    thread_.join();
    return bytes_;
  }

 private:
  fs::path fifo_;
  std::string bytes_;
  std::thread thread_;
};

struct Target {
  const char* name;
  const char* video;
  bool fifo;    // else a link to /dev/null
  bool reader;  // a FIFO being read
  int status;
  const char* message;  // for a refusal
};

TEST(VideoFiles, AFifoOrDeviceIsStreamedOrRefusedAndKept) {
  REQUIRE_VIDEO();
  const std::vector<Target> cases = {
      {"mkv to a read FIFO", "out.mkv", true, true, 0, ""},
      {"webm to a read FIFO", "out.webm", true, true, 0, ""},
      {"mp4 to a read FIFO", "out.mp4", true, true, 2, "an .mp4 needs a file it can seek in"},
      {"mkv to a FIFO nobody reads", "out.mkv", true, false, 2, "nothing is reading the FIFO"},
      {"mkv to /dev/null", "out.mkv", false, false, 0, ""},
      {"mp4 to /dev/null", "out.mp4", false, false, 2, "an .mp4 needs a file it can seek in"},
  };
  for (const Target& c : cases) {
    ScratchDir dir;
    const fs::path target = dir / c.video;
    if (c.fifo)
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/null", target);
    std::unique_ptr<FifoReader> reader;
    if (c.reader) reader = std::make_unique<FifoReader>(target);
    auto r = run_program(tool("timeout"),
                         {"20", testing_support::sim_path().string(), "--mic", "noise", "--frames", "5",
                          "--video-scale", "1", "--dir", dir.path().string(), "--video", target.string()});
    std::string streamed = reader ? reader->finish() : "";
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
    struct stat info = {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0) << c.name << ": removed";
    EXPECT_TRUE(c.fifo ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode)) << c.name << ": replaced";
    if (c.reader && c.status == 0) {
      dir.write("streamed.mkv", streamed);
      std::string frames = video_tests::probe(
          dir / "streamed.mkv", {"-count_frames", "-select_streams", "v", "-show_entries",
                                 "stream=nb_read_frames", "-of", "default=nokey=1:noprint_wrappers=1"});
      EXPECT_EQ(frames, "5\n") << c.name;
    }
  }
}

}  // namespace
