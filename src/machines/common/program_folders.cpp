/*
 * Lists the executable's own folder first and then the data folder set at build time, if any.
 */
#include "machines/common/program_folders.h"

#include <filesystem>
#include <system_error>

namespace common {

std::vector<std::string> program_folders() {
  std::vector<std::string> dirs;
  std::error_code error;
  // The error_code form does not throw: a link that cannot be read only drops this entry.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && exe.has_parent_path()) dirs.push_back(exe.parent_path().string());
#ifdef TORMELD_DATA_DIR
  if (std::string(TORMELD_DATA_DIR).size() > 0) dirs.push_back(TORMELD_DATA_DIR);
#endif
  return dirs;
}

}  // namespace common
