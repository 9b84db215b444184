/*
 * Groups the files of a run by identity, then looks in each group for a pair where one would
 * overwrite the other. The check only reads file status, so it creates and opens nothing. Its
 * result holds for the moment of the call.
 */
#include "machines/sim/file_clash.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace sim {

namespace fs = std::filesystem;

namespace {

// Where a file lives: device and inode when it exists, else its resolved path.
using Identity = std::tuple<bool, dev_t, ino_t, std::string>;

// Nothing for what is not compared (a device, a FIFO, a folder).
std::optional<Identity> identify(const fs::path& path) {
  // stat follows symbolic links, so a link and its target get one identity, as do two hard links.
  struct stat info = {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return Identity{true, info.st_dev, info.st_ino, {}};
  }
  // Only a file that does not exist yet goes on to be compared by path; any other failure, such as
  // a folder that may not be searched, leaves it out.
  if (errno != ENOENT) return std::nullopt;
  std::error_code ec;
  // The part that exists is resolved and the rest tidied as text: with no folder named new,
  // new/../a.png and a.png come out the same.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) resolved = fs::absolute(path, ec).lexically_normal();
  return Identity{false, 0, 0, resolved.string()};
}

bool is_shot(const RunFile& f) { return f.output && f.repeatable; }

std::string clash_message(const RunFile& output, const RunFile& other) {
  return output.role + " '" + output.path.string() + "' is the same file as " + other.role + " '" +
         other.path.string() + "'";
}

}  // namespace

bool check_distinct(const std::vector<RunFile>& files, std::string& error) {
  std::map<Identity, std::vector<const RunFile*>> places;
  for (const RunFile& file : files)
    if (std::optional<Identity> id = identify(file.path)) places[*id].push_back(&file);
  for (const auto& [place, users] : places) {
    if (users.size() < 2) continue;
    const RunFile *output = nullptr, *shot = nullptr, *not_shot = nullptr;
    for (const RunFile* f : users) {
      if (f->output && !f->repeatable && output == nullptr) output = f;
      if (is_shot(*f) && shot == nullptr) shot = f;
      if (!is_shot(*f) && not_shot == nullptr) not_shot = f;
    }
    // An output that is not repeatable clashes with any other user of the file, so the message
    // names the first user that is not the output itself.
    if (output != nullptr) {
      error = clash_message(*output, *(users[0] == output ? users[1] : users[0]));
      return false;
    }
    // No other kind of output is left here, so not_shot is an input. Groups of shots alone or
    // inputs alone pass.
    if (shot != nullptr && not_shot != nullptr) {  // a shot over an input
      error = clash_message(*shot, *not_shot);
      return false;
    }
  }
  return true;
}

std::filesystem::path absolute_from(const std::filesystem::path& start_dir, const std::string& file) {
  std::filesystem::path path(file);
  return path.is_absolute() ? path : start_dir / path;
}

}  // namespace sim
