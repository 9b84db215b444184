#include "pc/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>

#include "machine/link_target.h"

namespace pc {

namespace {

namespace fs = std::filesystem;
using machine::link_target;

constexpr int name_attempts = 100;

// The permission bits and owner that the replacement takes over.
struct OldFile {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The file at `path` as something to replace: false when it is there but is
// not a regular file the user may write to. Opening it for writing (without
// truncating it) asks the system itself; no-block mode keeps a FIFO from
// stalling the open.
bool replaceable(const fs::path& path, OldFile& old) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat info = {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  old = {true, info.st_mode & 0777, info.st_uid, info.st_gid};
  return regular;
}

// A new file beside `path` that nobody else can have planted: created by this
// call under a name that was free.
int create_temporary(const fs::path& path, std::string& name) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::string suffix = ".tmp.";
    for (int i = 0; i < 6; ++i) suffix += letters[random() % (sizeof letters - 1)];
    name = path.string() + suffix;
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool take_over(int fd, const OldFile& old) {
  if (!old.exists) return true;
  if (::geteuid() == 0 && ::fchown(fd, old.uid, old.gid) != 0) return false;
  return ::fchmod(fd, old.mode) == 0;
}

// Makes the rename itself durable; the file is already in place, so a failure
// here changes nothing.
void sync_directory_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool replace_file(const std::string& link_or_path, std::string_view text) {
  const std::optional<fs::path> path = link_target(link_or_path);
  OldFile old;
  if (!path || !replaceable(*path, old)) return false;
  std::string temporary;
  const int fd = create_temporary(*path, temporary);
  if (fd < 0) return false;  // nothing of ours to remove
  const bool written = take_over(fd, old) && write_all(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  sync_directory_of(*path);
  return true;
}

}  // namespace pc
