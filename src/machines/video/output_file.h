// Where a video's bytes go. A file is written under a temporary name beside
// the final one (".NAME.tmp-XXXXXX", created afresh) and renamed over it only
// when complete, so a failed or killed run leaves what was there. A FIFO or a
// character device is written to as a stream, when a reader is there; it is
// never replaced or removed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace video {

class OutputFile {
 public:
  // Opens `path` (a symbolic link is followed); nullptr with a one-line
  // reason. `seekable_only`: refuse a stream (a FIFO or device).
  static std::unique_ptr<OutputFile> open(const std::string& path, bool seekable_only, std::string& error);
  // The temporary file is removed unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  bool seekable() const { return !temporary_.empty(); }
  // What the bytes are written to now: the temporary file or the stream.
  const std::string& writing() const { return seekable() ? temporary_ : path_; }

  // Flushes the file to the disk and gives it its final name; false with a
  // reason (the temporary file is then removed).
  bool commit(std::string& error);

 private:
  OutputFile(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

  std::string path_;       // the final name, links followed
  std::string temporary_;  // empty for a stream
  int fd_;
  bool committed_ = false;
};

}  // namespace video
