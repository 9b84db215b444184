// The folders the apps give the picture lookup.
#include "machines/common/program_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramFolders, TheExecutablesFolderThenTheDataFolder) {
  const std::vector<std::string> dirs = common::program_folders();
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(std::filesystem::path(dirs[0]), std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_EQ(dirs[1], TORMELD_DATA_DIR);
}

}  // namespace
