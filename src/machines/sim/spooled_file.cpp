/*
 * Copies input that can be read only once into a temporary file, so that it can be opened by path
 * as often as needed. reads_once tells which paths need this, and spool makes the copy and returns
 * a SpooledFile that owns the open descriptor. The file has no name in its folder; it is reached
 * through /proc/self/fd, so the path works only while the SpooledFile lives.
 */
#include "machines/sim/spooled_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "machines/common/quoted.h"

namespace sim {

using common::quoted;

namespace {

constexpr std::size_t chunk_bytes = 1 << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives up ownership; the -1 left behind tells the destructor to close nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Whole multiples of 1,048,576 are shown in MB, so 67,108,864 reads "64 MB"; other sizes are given
// exactly in bytes.
std::string size_text(uint64_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// write may take only part of the data or be interrupted by a signal, so it is repeated until
// nothing is left.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// A new file in `folder` that no other process can reach by name.
int unnamed_temporary(const std::filesystem::path& folder) {
  std::string name = (folder / "tormeld-sim-XXXXXX").string();
  // mkstemp fills in the X's in place, so `name` must be writable and holds the real name for the
  // unlink that follows. The file itself lasts until its descriptor is closed.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace

// On Linux, opening this path gives a fresh read position at the start, although the copying left
// the descriptor's own position at the end.
SpooledFile::SpooledFile(int fd) : fd_(fd), path_("/proc/self/fd/" + std::to_string(fd)) {}

SpooledFile::~SpooledFile() { ::close(fd_); }

bool reads_once(const std::filesystem::path& path) {
  struct stat info = {};
  if (::stat(path.c_str(), &info) != 0) return false;  // the reader reports it
  // Regular files and block devices can be read again, and a directory is left for the reader to
  // refuse. Pipes, sockets and character devices remain.
  return !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::unique_ptr<SpooledFile> spool(const std::filesystem::path& path, const std::string& shown,
                                   uint64_t limit, const std::filesystem::path& folder, std::string& error) {
  const std::string name = "sound file " + sim::quoted(shown);
  Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  Descriptor out(unnamed_temporary(folder));
  if (out.get() < 0) {
    error = "cannot keep " + name + " in a temporary file: " + std::strerror(errno);
    return nullptr;
  }
  std::vector<char> buffer(chunk_bytes);
  uint64_t total = 0;
  for (;;) {
    ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      return nullptr;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // Checked before writing, so the temporary file never grows past the limit; input of exactly
    // `limit` bytes is accepted.
    if (total > limit) {
      error = name + " holds more than " + size_text(limit) + ", the most kept from a pipe";
      return nullptr;
    }
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(got))) {
      error = "cannot keep " + name + " in a temporary file: " + std::strerror(errno);
      return nullptr;
    }
  }
  // From here on the SpooledFile alone closes the descriptor.
  return std::make_unique<SpooledFile>(out.release());
}

}  // namespace sim
