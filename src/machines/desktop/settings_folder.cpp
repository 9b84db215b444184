/*
 * Picks the per-user settings folder from two environment values handed in by the caller, and
 * creates a folder path one level at a time. Both report failure through error, config_home_folder
 * with an empty string and make_private_folder with false.
 */
#include "machines/desktop/settings_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machines/common/quoted.h"

namespace desktop {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string config_home_folder(const char* xdg_config_home, const char* home, std::string& error) {
  if (absolute(xdg_config_home)) return (std::filesystem::path(xdg_config_home) / "tormeld").string();
  if (absolute(home)) return (std::filesystem::path(home) / ".config" / "tormeld").string();
  error = "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path";
  return {};
}

bool make_private_folder(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  // Normalising first resolves "..", so "a/../b" creates b and no stray a.
  const fs::path path = fs::path(folder).lexically_normal();
  fs::path so_far;
  for (const fs::path& part : path) {
    so_far /= part;
    // The root needs no creating, and a trailing slash leaves an empty last part.
    if (part.empty() || part == "/") continue;
    if (mkdir(so_far.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot create the folder '" + common::printable(so_far.string()) + "': " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  // mkdir gives EEXIST for a plain file too, so the end of the path is checked here.
  if (!fs::is_directory(path, ec)) {
    error = "'" + common::printable(path.string()) + "' is not a folder";
    return false;
  }
  return true;
}

}  // namespace desktop
