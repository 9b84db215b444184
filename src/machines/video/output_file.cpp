#include "machines/video/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "machine/link_target.h"

namespace video {

namespace {

namespace fs = std::filesystem;
using machine::link_target;

constexpr std::size_t max_kept = 200;  // bytes of the name kept in the temporary's name
constexpr const char* suffix = ".tmp-XXXXXX";

std::string reason(int code) { return std::string("cannot write: ") + std::strerror(code); }

// ".NAME.tmp-XXXXXX" beside `path` (a long NAME cut short), created by this call.
int create_temporary(const fs::path& path, std::string& name) {
  std::string base = path.filename().string().substr(0, max_kept);
  name = (path.parent_path() / ("." + base + suffix)).string();
  return ::mkostemp(name.data(), O_CLOEXEC);
}

// The permissions the new file takes: the old file's, or those of any new file.
bool take_over(int fd, const struct stat* old) {
  if (old == nullptr) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask) == 0;
  }
  if (::geteuid() == 0 && ::fchown(fd, old->st_uid, old->st_gid) != 0) return false;
  return ::fchmod(fd, old->st_mode & 07777) == 0;
}

// A reader must be there already: a FIFO without one is refused, not waited on.
int open_stream(const fs::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENXIO ? "nothing is reading the FIFO" : reason(errno);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = reason(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(const std::string& link_or_path, bool seekable_only,
                                             std::string& error) {
  const std::optional<fs::path> path = link_target(link_or_path);
  if (!path) {
    error = reason(ELOOP);
    return nullptr;
  }
  struct stat old = {};
  const bool exists = ::stat(path->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    error = reason(errno);
    return nullptr;
  }
  if (exists && (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode))) {
    if (seekable_only) {
      error = "a FIFO or device: an .mp4 needs a file it can seek in (.mkv and .webm can stream)";
      return nullptr;
    }
    const int fd = open_stream(*path, error);
    if (fd < 0) return nullptr;
    return std::unique_ptr<OutputFile>(new OutputFile(path->string(), "", fd));
  }
  if (exists && !S_ISREG(old.st_mode)) {
    error = "not a file";
    return nullptr;
  }
  if (exists && ::access(path->c_str(), W_OK) != 0) {  // as writing over it in place would be
    error = reason(errno);
    return nullptr;
  }
  std::string temporary;
  const int fd = create_temporary(*path, temporary);
  if (fd < 0) {
    error = reason(errno);
    return nullptr;
  }
  auto file = std::unique_ptr<OutputFile>(new OutputFile(path->string(), temporary, fd));
  if (!take_over(fd, exists ? &old : nullptr)) {
    error = reason(errno);
    return nullptr;
  }
  return file;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::commit(std::string& error) {
  int code = 0;
  if (seekable() && ::fsync(fd_) != 0) code = errno;
  if (::close(fd_) != 0 && code == 0 && errno != EINTR) code = errno;
  fd_ = -1;
  if (code == 0 && seekable() && std::rename(temporary_.c_str(), path_.c_str()) != 0) code = errno;
  if (code != 0) {
    error = reason(code);
    return false;
  }
  committed_ = true;
  if (seekable()) {  // the rename itself made durable; the video is in place already
    const int dir = ::open(fs::path(path_).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

}  // namespace video
