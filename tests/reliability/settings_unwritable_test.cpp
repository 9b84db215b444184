// The settings file cannot be written at exit: the message, one key wait, the
// old file left as it was, and the rest of the shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Ways to make the write fail that hold for root too; `kept` tells whether
// what was there is still there, unchanged.
struct Blocker {
  const char* name;
  std::function<void(const fs::path& dir)> arrange;
  std::function<bool(const fs::path& dir)> kept;
};

void PrintTo(const Blocker& b, std::ostream* os) { *os << b.name; }

class UnwritableSettings : public testing::TestWithParam<Blocker> {};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_P(UnwritableSettings, ReportWaitForOneKeyKeepTheOldFileAndShutDown) {
  ScratchDir dir;
  GetParam().arrange(dir.path());
  // Escape ends the frame loop; the failed write then waits for a key, which
  // comes at 20 s. Shots just before and after it tell whether the closing
  // picture waited for exactly that key (a second one comes at 40 s).
  dir.write("script.txt", "f5 key Esc\nt20000 shot " + (dir / "before.png").string() +
                              "\nt20000 key a\nt20300 shot " + (dir / "after.png").string() +
                              "\nt40000 key b\n");
  const testing_support::SimResult r =
      testing_support::run_sim({"--dir", dir.path().string(), "--script", (dir / "script.txt").string(),
                                "--pclog", (dir / "pc.log").string()});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(r.out, "Error opening output file: TORMELD.INI\n"), 1u) << r.out;
  EXPECT_TRUE(GetParam().kept(dir.path()));
  ASSERT_TRUE(dir.exists("before.png")) << "the program did not wait for a key";
  ASSERT_TRUE(dir.exists("after.png")) << "the program ended before the closing picture";
  EXPECT_NE(dir.read("before.png"), dir.read("after.png")) << "the closing picture waited for a second key";

  const std::vector<std::string> log = reliability::file_lines(dir / "pc.log");
  const long close = reliability::line_starting(log, "kit close");
  ASSERT_GE(close, 0);
  EXPECT_GT(reliability::line_starting(log, "mixer set 0 6 ", close), close) << "the mixer is restored";
  EXPECT_GT(reliability::line_starting(log, "program kvimo2.dat /W2 /FAD", close), close)
      << "the closing picture runs";
}

const std::string hand_written = "# written by hand\n" + testing_support::default_settings("Graph type", 3);

INSTANTIATE_TEST_SUITE_P(
    Ways, UnwritableSettings,
    testing::Values(
        Blocker{"SettingsFileIsAFifo",
                [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "TORMELD.INI").c_str(), 0600), 0); },
                [](const fs::path& dir) { return fs::is_fifo(fs::symlink_status(dir / "TORMELD.INI")); }},
        Blocker{"LinkIntoAMissingFolder",
                [](const fs::path& dir) { fs::create_symlink("gone/TORMELD.INI", dir / "TORMELD.INI"); },
                [](const fs::path& dir) {
                  return fs::read_symlink(dir / "TORMELD.INI") == "gone/TORMELD.INI" &&
                         !fs::exists(dir / "gone");
                }},
        Blocker{"SettingsFileIsAFolder",
                [](const fs::path& dir) {
                  fs::create_directories(dir / "TORMELD.INI");
                  std::ofstream(dir / "TORMELD.INI" / "keep") << hand_written;
                },
                [](const fs::path& dir) {
                  return testing_support::slurp(dir / "TORMELD.INI" / "keep") == hand_written;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
