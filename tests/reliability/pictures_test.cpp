// Title and closing pictures that are missing or unreadable are skipped: no
// delay, no message, and the run goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

const char* const names[] = {"kvimo1.dat", "kvimo2.dat"};

// The good picture comes from the build folder. The cases copy it, damage it or ignore it.
std::string built_picture(const char* name) {
  std::ifstream in(fs::path(TORMELD_BUILD_DIR) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BadPicture {
  const char* name;
  // An empty function stands for the missing file: the test then puts nothing in the working
  // directory.
  std::function<void(const fs::path& file, const std::string& good)> make;  // nothing: missing
};

void PrintTo(const BadPicture& b, std::ostream* os) { *os << b.name; }

// The simulator copied into a folder of its own, so that no picture lies
// beside it; the working directory holds the settings and what the case puts there.
class PictureRun : public testing::TestWithParam<BadPicture> {
 protected:
  void SetUp() override {
    // A picture in the compiled-in data folder would be found in place of the missing one, and the
    // cases could not fail as they must. Skipping in SetUp keeps the test body from running.
    if (fs::exists(fs::path(TORMELD_DATA_DIR) / "kvimo1.dat") ||
        fs::exists(fs::path(TORMELD_DATA_DIR) / "kvimo2.dat"))
      GTEST_SKIP() << "pictures are installed in " << TORMELD_DATA_DIR;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "work");
    // The program is copied because the build folder it comes from also holds the built pictures.
    fs::copy_file(testing_support::sim_path(), dir_ / "bin" / "tormeld-sim");
    std::ofstream(dir_ / "work" / "TORMELD.INI") << testing_support::default_settings();
  }

  testing_support::SimResult run() {
    return reliability::run_program(
        dir_ / "bin" / "tormeld-sim",
        {"--frames", "5", "--dir", ".", "--trace", "trace.jsonl", "--pclog", "pc.log"}, dir_ / "work");
  }
  std::vector<std::string> log() const { return reliability::file_lines(dir_ / "work" / "pc.log"); }
  long first_frame_ms() const {
    const std::vector<std::string> trace = reliability::file_lines(dir_ / "work" / "trace.jsonl");
    // Without a trace the result is -1, which fails the lower bounds in the tests and cannot pass
    // for an early first frame.
    return trace.empty() ? -1 : testing_support::int_field(trace.front(), "t_ms");
  }

  ScratchDir dir_;
};

// A plain test on a parameterized fixture runs once and has no parameter, so neither it nor SetUp
// may call GetParam. It shows that a good picture in this folder is accepted, so the cases below
// are turned down for what the file is.
TEST_F(PictureRun, FoundInTheWorkingDirectoryTheTitleHolds) {
  for (const char* name : names) std::ofstream(dir_ / "work" / name, std::ios::binary) << built_picture(name);
  const testing_support::SimResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(reliability::line_starting(log(), "program kvimo1.dat missing"), -1);
  EXPECT_GE(first_frame_ms(), 3000) << "the title picture holds for its three seconds";
}

TEST_P(PictureRun, BadOnesAreTreatedAsMissing) {
  // Both pictures are spoiled in the same way, so one run covers the title at the start and the
  // closing picture at the end.
  for (const char* name : names)
    if (GetParam().make) GetParam().make(dir_ / "work" / name, built_picture(name));
  const testing_support::SimResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << "no message";
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = log();
  // An unreadable file must be logged in the same words as one that is not there.
  for (const char* name : names)
    EXPECT_GE(reliability::line_starting(lines, std::string("program ") + name + " missing"), 0) << name;
  // Rules out the -1 of an empty trace, which would satisfy the upper bound below.
  EXPECT_GE(first_frame_ms(), 0);
  EXPECT_LT(first_frame_ms(), 100) << "no delay for the title picture";
  EXPECT_EQ(reliability::file_lines(dir_ / "work" / "trace.jsonl").size(), 5u);
}

// Each case fails at a different point. The truncated file begins like a good one and ends
// halfway. The folder and the link have the right name but no readable file behind it. Opening a
// FIFO for reading normally blocks until a writer comes, so a program that did so would hang here.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureRun,
    testing::Values(
        BadPicture{"Missing", nullptr},
        BadPicture{"Empty", [](const fs::path& f, const std::string&) { std::ofstream{f}; }},
        BadPicture{"NotAPicture",
                   [](const fs::path& f, const std::string&) {
                     std::ofstream(f) << "MZ\x90 this is a DOS program, not a picture\n";
                   }},
        BadPicture{"Truncated",
                   [](const fs::path& f, const std::string& good) {
                     std::ofstream(f, std::ios::binary) << good.substr(0, good.size() / 2);
                   }},
        BadPicture{"Folder", [](const fs::path& f, const std::string&) { fs::create_directory(f); }},
        BadPicture{"Fifo",
                   [](const fs::path& f, const std::string&) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        BadPicture{"DanglingLink",
                   [](const fs::path& f, const std::string&) { fs::create_symlink("nowhere.dat", f); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
