// spawnl: the only programs on this PC are the self-displaying pictures,
// found in the working directory or in one of the program folders.
#include "pc/programs.h"

#include <cstdarg>
#include <filesystem>
#include <optional>
#include <string>

#include "pc/pclog.h"
#include "pc/picture_viewer.h"

namespace pc {

namespace {

// Built on first use, so it is ready whichever static initialiser asks for it.
std::vector<std::string>& chosen_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

std::optional<PictureFile> find_picture(const std::string& name) {
  if (auto picture = PictureFile::open(name)) return picture;
  // Joining a folder with an absolute path yields the absolute path alone, so the loop would only
  // retry the same file.
  if (std::filesystem::path(name).is_absolute()) return std::nullopt;
  for (const std::string& dir : chosen_dirs()) {
    // An empty folder would give the bare name again, which has already been tried.
    if (dir.empty()) continue;
    if (auto picture = PictureFile::open((std::filesystem::path(dir) / name).string())) return picture;
  }
  return std::nullopt;
}

}  // namespace

void set_program_dirs(std::vector<std::string> dirs) { chosen_dirs() = std::move(dirs); }

}  // namespace pc

int spawnl(int mode, const char* path, const char* arg0, ...) {
  std::vector<std::string> switches;
  va_list args;
  va_start(args, arg0);
  // A null arg0 is already the end of the list, and reading past it would be undefined. arg0
  // itself is not passed on as a switch.
  if (arg0 != nullptr)
    while (const char* arg = va_arg(args, const char*)) switches.push_back(arg);
  va_end(args);
  if (mode != P_WAIT || path == nullptr || *path == '\0') return -1;

  std::string line = std::string("program ") + path;
  for (const std::string& s : switches) line += " " + s;
  pc::log_line("%s", line.c_str());

  std::optional<pc::PictureFile> picture = pc::find_picture(path);
  if (!picture) {
    pc::log_line("program %s missing", path);
    return -1;
  }
  return pc::show_picture(*picture, pc::parse_viewer_switches(switches));
}
