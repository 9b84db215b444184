// cmake --install puts the programs, pictures, desktop entry, icon and man
// page where a Debian system looks for them, and the installed program finds
// its pictures from any working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// The quotes keep the shell from splitting a path with spaces into several arguments.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so the
// comparisons in the callers fail instead of throwing.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output and errors are added to the end of one log, so a failed step can print the steps before
// it too. The result is 0 only when the command succeeded.
int run(const std::string& command, const fs::path& log) {
  return std::system((command + " >>" + quoted(log) + " 2>&1").c_str());
}

// Paths below the prefix. The desktop program bin/tormeld is left out because not every build
// makes it; the second test looks for it separately.
const char* const installed_files[] = {
    "bin/tormeld-sim",
    "share/tormeld/kvimo1.dat",
    "share/tormeld/kvimo2.dat",
    "share/applications/tormeld.desktop",
    "share/icons/hicolor/48x48/apps/tormeld.png",
    "share/man/man1/tormeld.1",
    "share/man/man1/tormeld-sim.1",
};

void expect_installed(const fs::path& prefix) {
  for (const char* file : installed_files) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // The first eight bytes of a PNG file are a fixed signature, so an empty or wrong file is
  // noticed as well as a missing one.
  EXPECT_EQ(read(prefix / "share/icons/hicolor/48x48/apps/tormeld.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  const std::string entry = read(prefix / "share/applications/tormeld.desktop");
  // Each entry includes its newline, so a longer value does not pass: Icon=tormeld.png would not
  // match.
  for (const char* line :
       {"[Desktop Entry]\n", "Type=Application\n", "Exec=tormeld --config-home\n", "Icon=tormeld\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

// A build of its own with the scratch prefix compiled in, as a packager makes it.
TEST(Install, FreshPrefixRunsWithItsPicturesFromAnotherFolder) {
  ScratchDir dir;
  const fs::path build = dir / "build", prefix = dir / "prefix", elsewhere = dir / "elsewhere",
                 log = dir / "log";
  const std::string cmake = quoted(TORMELD_CMAKE_COMMAND);
  // Uses the compiler and generator of this build. The desktop program, the tests and the
  // benchmarks are switched off, so the inner build does not build this test again. Each step
  // needs the result of the one before, hence the assertions.
  ASSERT_EQ(
      run(cmake + " -S " + quoted(TORMELD_SOURCE_DIR) + " -B " + quoted(build) + " -G " +
              quoted(TORMELD_CMAKE_GENERATOR) + " -DCMAKE_CXX_COMPILER=" + quoted(TORMELD_CXX_COMPILER) +
              " -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=" + quoted(prefix) +
              " -DTORMELD_DESKTOP=OFF -DTORMELD_TESTS=OFF -DTORMELD_BENCH=OFF",
          log),
      0)
      << read(log);
  ASSERT_EQ(run(cmake + " --build " + quoted(build), log), 0) << read(log);
  ASSERT_EQ(run(cmake + " --install " + quoted(build), log), 0) << read(log);
  expect_installed(prefix);
  // The data folder in the page depends on the prefix chosen when configuring, so the page must
  // name the scratch folder.
  EXPECT_NE(read(prefix / "share/man/man1/tormeld.1").find((prefix / "share/tormeld").string()),
            std::string::npos)
      << "the man page names the data folder";

  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "TORMELD.INI") << testing_support::default_settings();
  // The working directory holds the settings but no pictures, so they can only come from the
  // installed data folder.
  const testing_support::SimResult r = reliability::run_program(
      prefix / "bin/tormeld-sim",
      {"--frames", "3", "--dir", ".", "--pclog", "pc.log", "--trace", "trace.jsonl"}, elsewhere);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = reliability::file_lines(elsewhere / "pc.log");
  // Shows that the program did ask for the title picture. Without this line, the absence of a
  // "missing" line below would prove nothing.
  EXPECT_GE(reliability::line_starting(lines, "program kvimo1.dat /W3"), 0);
  EXPECT_EQ(reliability::line_starting(lines, "program kvimo1.dat missing"), -1)
      << "the title picture is found";
  EXPECT_EQ(reliability::line_starting(lines, "program kvimo2.dat missing"), -1)
      << "the closing picture is found";
  const std::vector<std::string> trace = reliability::file_lines(elsewhere / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  // The title picture holds the program for three seconds, so the time of the first frame tells
  // whether it was shown.
  EXPECT_GE(testing_support::int_field(trace.front(), "t_ms"), 3000) << "the title picture was shown";
}

// This build installs the same files, and the desktop program when it is built.
TEST(Install, ThisBuildInstallsEveryFile) {
  ScratchDir dir;
  const fs::path prefix = dir / "prefix", log = dir / "log";
  // The prefix is given at install time, so no second build is needed. This checks only where the
  // files go and does not run the program.
  ASSERT_EQ(run(quoted(TORMELD_CMAKE_COMMAND) + " --install " + quoted(TORMELD_BUILD_DIR) + " --prefix " +
                    quoted(prefix),
                log),
            0)
      << read(log);
  expect_installed(prefix);
  // The desktop program is expected only if this build made it.
  if (fs::exists(fs::path(TORMELD_BUILD_DIR) / "tormeld")) {
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin/tormeld"));
  }
}

}  // namespace
