// Where tormeld keeps its settings when started with --config-home.
#include "machines/desktop/settings_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;

// The first variable wins only when it holds an absolute path; null, empty and relative values all
// fall back to .config under the home folder. The last row shows that home may be null when the
// first variable is usable.
TEST(ConfigHome, FollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/tormeld"},
      {nullptr, "/home/u", "/home/u/.config/tormeld"},
      {"", "/home/u", "/home/u/.config/tormeld"},
      {"relative/conf", "/home/u", "/home/u/.config/tormeld"},  // a relative path is ignored
      {"/x/conf", nullptr, "/x/conf/tormeld"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Streaming a null char pointer is not allowed, so the unset case prints a word instead.
    EXPECT_EQ(desktop::config_home_folder(c.xdg, c.home, error), c.folder) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(error, "");
  }
  // With no usable value in either variable the result is an empty string, and the error names
  // both.
  for (const char* home : {static_cast<const char*>(nullptr), "", "here"}) {
    std::string error;
    EXPECT_EQ(desktop::config_home_folder(nullptr, home, error), "");
    EXPECT_NE(error.find("XDG_CONFIG_HOME nor HOME"), std::string::npos) << error;
  }
}

// Returns the permission bits with setuid, setgid and sticky, or -1 when stat fails, so a missing
// path matches no expected mode.
int mode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(ConfigHome, CreatesMissingFoldersPrivateAndLeavesExistingOnes) {
  testing_support::ScratchDir dir;
  fs::create_directory(dir / "home");
  // The mode is set explicitly because the one create_directory gives depends on the umask. 0755
  // differs from the 0700 of new folders, so a changed mode would show.
  fs::permissions(dir / "home", fs::perms(0755));
  const fs::path folder = dir / "home" / ".config" / "tormeld";
  std::string error;
  // Two levels are missing here, and the trailing slash must not upset the creation of either.
  ASSERT_TRUE(desktop::make_private_folder(folder.string() + "/", error)) << error;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(mode_of(dir / "home" / ".config"), 0700);
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(dir / "home"), 0755) << "an existing folder keeps its mode";

  std::ofstream(folder / "TORMELD.INI") << "Scale: 3\n";
  ASSERT_TRUE(desktop::make_private_folder(folder.string(), error)) << error;
  EXPECT_TRUE(fs::exists(folder / "TORMELD.INI")) << "a second start finds the settings";
}

TEST(ConfigHome, RefusesWithTheReason) {
  testing_support::ScratchDir dir;
  std::ofstream(dir / "file") << "x";
  std::string error;
  // A regular file stands where a parent folder is needed, so creation itself fails.
  EXPECT_FALSE(desktop::make_private_folder((dir / "file" / "tormeld").string(), error));
  EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Cleared so that text left from the previous call cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(desktop::make_private_folder((dir / "file").string(), error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
  // A folder name from the environment is escaped in the message.
  std::ofstream(dir / "t\x1b]0;x\x07") << "x";
  error.clear();
  // The name holds raw ESC and BEL bytes; the message must spell them as the visible text \x1b and
  // \x07.
  EXPECT_FALSE(desktop::make_private_folder((dir / "t\x1b]0;x\x07").string(), error));
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  EXPECT_NE(error.find("t\\x1b]0;x\\x07' is not a folder"), std::string::npos) << error;
}

}  // namespace
