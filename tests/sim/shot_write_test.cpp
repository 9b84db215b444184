// A shot that cannot be written whole (a full disk) leaves what was there and
// reports the system's reason.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Runs tormeld-sim with files limited to `max_file_bytes` (writes beyond fail
// with EFBIG, as on a full disk); the exit status and standard error.
std::pair<int, std::string> run_with_small_files(const std::vector<std::string>& args, rlim_t max_file_bytes,
                                                 const fs::path& err) {
  const std::string sim = testing_support::sim_path().string();
  pid_t child = fork();
  if (child == 0) {
    // The default action of SIGXFSZ kills the process at the first oversized write. An ignored
    // signal stays ignored across execv, so the simulator sees write fail with EFBIG and can
    // report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Both streams are redirected before the limit is set. Status 126 means a redirection failed
    // and 127 that execv did, so neither passes for the status 1 the test expects.
    if (!freopen("/dev/null", "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    rlimit limit{max_file_bytes, max_file_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char*> argv{const_cast<char*>(sim.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(sim.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal becomes 128 plus the signal number, as in a shell, so a crash is told apart
  // from a clean refusal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), testing_support::slurp(err)};
}

TEST(ShotWrite, AFullDiskLeavesTheOldShotAndSaysWhy) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  dir.write("a.png", "the old picture");
  const std::string shot = (dir / "a.png").string();
  // The limit holds for each file separately, so err.txt must stay under 4000 bytes as well, while
  // the picture has to need more.
  auto [status, err] = run_with_small_files(
      {"--dir", dir.path().string(), "--frames", "3", "--shot", "2:" + shot}, 4000, dir / "err.txt");
  EXPECT_EQ(status, 1);
  // "File too large" is the system's text for EFBIG. The whole of standard error is compared, so
  // an extra line would fail too.
  EXPECT_EQ(err, "tormeld-sim: cannot write shot '" + shot + "': File too large\n");
  EXPECT_EQ(dir.read("a.png"), "the old picture");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("a.png.tmp"), std::string::npos) << entry.path();
}

TEST(ShotWrite, AWrittenShotReplacesTheOldOneWithTheUsualPermissions) {
  ScratchDir dir;
  dir.write("a.png", "the old picture");
  // The child inherits this mask: 0666 without the bits of 027 is 0640, the permissions expected
  // below. The mask belongs to the whole process, so it is put back before an ASSERT can leave the
  // test.
  const mode_t mask = umask(027);
  auto r = testing_support::run_sim(
      {"--dir", dir.path().string(), "--frames", "3", "--shot", "2:" + (dir / "a.png").string()});
  umask(mask);
  ASSERT_EQ(r.status, 0) << r.err;
  // A PNG file begins with the byte 0x89; the three letters follow it.
  EXPECT_EQ(dir.read("a.png").substr(1, 3), "PNG");
  EXPECT_EQ(fs::status(dir / "a.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
