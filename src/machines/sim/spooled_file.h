// An input that can be read only once (a pipe, a terminal, a socket) kept in
// a temporary file without a name, so that it can be read again from the start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sim {

constexpr uint64_t spool_limit = uint64_t{2048} << 20;  // bytes kept at most

class SpooledFile {
 public:
  explicit SpooledFile(int fd);
  ~SpooledFile();
  SpooledFile(const SpooledFile&) = delete;
  SpooledFile& operator=(const SpooledFile&) = delete;
  // Opens the copy afresh, each opening at its first byte. Valid while the
  // object lives; the copy goes with it (or with the process).
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// False for a regular file or a block device, which can be read again.
bool reads_once(const std::filesystem::path& path);

// All of `path` copied into a new temporary file in `folder`; nullptr with a
// one-line reason naming `shown` when it cannot be read or kept, or holds
// more than `limit` bytes.
std::unique_ptr<SpooledFile> spool(const std::filesystem::path& path, const std::string& shown,
                                   uint64_t limit, const std::filesystem::path& folder, std::string& error);

}  // namespace sim
