/*
 * Opens the place a target names and writes encoded frames to it. check_bars_target looks for
 * problems without creating anything; open_bars_sink then picks one of three sinks: a plain
 * descriptor, a FIFO that is reopened as readers come and go, or a connected UDP socket. The first
 * two share write_all, which waits for room in short polls so that a stop flag can end it. A
 * failed write is reported by the return value, and the sink can still be called afterwards.
 */
#include "machines/common/bars_out_sink.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace common {

namespace {

using Clock = std::chrono::steady_clock;
// Least time between two tries to open a FIFO, so a missing reader does not cost an open for every
// frame.
constexpr auto fifo_retry = std::chrono::milliseconds(200);
// Also the longest a stop request goes unseen while the reader has no room.
constexpr int poll_ms = 100;
constexpr std::size_t chunk = 4096;  // a pipe takes this much at once without blocking

// `gone` means the descriptor is of no more use; `stopped` means the flag ended the wait, perhaps
// with part of the bytes written.
enum class Written { all, gone, stopped };

// Writes every byte, waiting for room without blocking the fd for good.
Written write_all(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd p = {fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, poll_ms);
    if (ready < 0 && errno != EINTR) return Written::gone;
    // The flag is looked at only when there is no room (or a signal came), so a reader that keeps
    // up still gets the whole frame after a stop.
    if (ready <= 0) {
      if (stop.load()) return Written::stopped;
      continue;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return Written::gone;
    // The descriptor may be a blocking one, so no more than a chunk is tried per poll. 10000 bytes
    // go as 4096, 4096 and 1808 when each write takes all it is given.
    ssize_t n = ::write(fd, bytes.data() + done, std::min(chunk, bytes.size() - done));
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Written::gone;
    }
    done += std::size_t(n);
  }
  return Written::all;
}

// For standard output, files and devices. Once the descriptor is gone each later write fails at
// once, as there is no way to open it again.
class FdSink : public BarsSink {
 public:
  FdSink(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdSink() override {
    if (owned_) ::close(fd_);
  }
  bool write(const std::string& bytes, const std::atomic<bool>& stop) override {
    if (gone_) return false;
    if (write_all(fd_, bytes, stop) == Written::gone) gone_ = true;  // a closed pipe: nobody reads
    return !gone_;
  }

 private:
  int fd_;
  bool owned_;
  bool gone_ = false;
};

// Opened without blocking whenever a reader is there, again after one leaves.
class FifoSink : public BarsSink {
 public:
  explicit FifoSink(std::string path) : path_(std::move(path)) {}
  ~FifoSink() override { drop(); }
  bool write(const std::string& bytes, const std::atomic<bool>& stop) override {
    // Without a reader the frame is lost here and the caller goes on; nothing is stored for a
    // later one.
    if (fd_ < 0 && !connect()) return false;
    // A reader that stopped part-way would get half a frame: start afresh instead.
    if (write_all(fd_, bytes, stop) == Written::all) return true;
    // Closing also covers a stop part-way: the next reader starts on a new connection and so at a
    // frame's first byte.
    drop();
    return false;
  }

 private:
  bool connect() {
    auto now = Clock::now();
    if (now < next_try_) return false;
    // With O_NONBLOCK the open fails at once when nobody reads; without it the writer thread would
    // hang here until a reader came.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) next_try_ = now + fifo_retry;  // ENXIO: no reader yet
    return fd_ >= 0;
  }
  void drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    next_try_ = Clock::now() + fifo_retry;
  }
  std::string path_;
  int fd_ = -1;
  // The clock's epoch, so the first write tries to open at once.
  Clock::time_point next_try_ = {};
};

// Sends each frame as one datagram. It never waits for room, so the stop flag is not needed.
class UdpSink : public BarsSink {
 public:
  UdpSink(int fd, std::string what) : fd_(fd), what_(std::move(what)) {}
  ~UdpSink() override { ::close(fd_); }
  bool write(const std::string& bytes, const std::atomic<bool>&) override {
    if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
    // A full send buffer (EAGAIN) just loses the frame without a word; the first other error
    // prints a line and later ones are silent.
    if (errno != EAGAIN && !warned_) {
      warned_ = true;
      std::fprintf(stderr, "%s: %s (nothing more is said of it)\n", what_.c_str(), std::strerror(errno));
    }
    return false;
  }

 private:
  int fd_;
  std::string what_;
  bool warned_ = false;
};

// Owns the getaddrinfo list, so every return path of its users frees it.
struct Resolved {
  addrinfo* list = nullptr;
  ~Resolved() {
    if (list != nullptr) ::freeaddrinfo(list);
  }
};

bool resolve(const BarsTarget& target, Resolved& out, std::string& error) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // The port must be a number; no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  int rc = ::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &out.list);
  if (rc != 0 || out.list == nullptr) {
    error = "--bars-out '" + target.text + "': no host '" + target.host + "' (" + ::gai_strerror(rc) + ")";
    return false;
  }
  return true;
}

std::unique_ptr<BarsSink> open_udp(const BarsTarget& target, const std::string& program, std::string& error) {
  Resolved r;
  if (!resolve(target, r, error)) return nullptr;
  // Only the first address found is used.
  const addrinfo* a = r.list;
  int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    error = "--bars-out '" + target.text + "': " + std::strerror(errno);
    return nullptr;
  }
  // One hop keeps multicast packets on the local network. The result is ignored, since the socket
  // can send without the option.
  if (target.multicast_ttl_one) {
    int one = 1;
    if (a->ai_family == AF_INET6)
      (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &one, sizeof one);
    else
      (void)::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &one, sizeof one);
  }
  // Sends nothing on a datagram socket: it fixes the destination, so write can use a plain send.
  if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    // The message is built before close, which may change errno.
    error = "--bars-out '" + target.text + "': " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<UdpSink>(fd, program + ": --bars-out '" + target.text + "'");
}

}  // namespace

bool check_bars_target(const BarsTarget& target, std::string& error) {
  namespace fs = std::filesystem;
  const std::string where = "--bars-out '" + target.text + "': ";
  if (target.kind == BarsTarget::Kind::udp) {
    Resolved r;
    // The lookup is only a test here; its list is freed and open_udp resolves the name again.
    return resolve(target, r, error);
  }
  if (target.kind != BarsTarget::Kind::path) return true;
  std::error_code ec;
  fs::path path(target.path);
  if (fs::is_directory(path, ec)) {
    error = where + "is a folder";
    return false;
  }
  // A bare name such as "bars.txt" has an empty parent, meaning the current folder, and needs no
  // check.
  fs::path parent = path.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    error = where + "folder '" + parent.string() + "' does not exist";
    return false;
  }
  return true;
}

// `made` becomes true only when this call itself created the file or FIFO, so the caller can tell
// it from one that was already there.
std::unique_ptr<BarsSink> open_bars_sink(const BarsTarget& target, const std::string& program,
                                         bool missing_as_file, bool& made, std::string& error) {
  made = false;
  const std::string where = "--bars-out '" + target.text + "': ";
  switch (target.kind) {
    case BarsTarget::Kind::standard_output:
      // Not owned, so destroying the sink leaves standard output open.
      return std::make_unique<FdSink>(STDOUT_FILENO, false);
    case BarsTarget::Kind::udp:
      return open_udp(target, program, error);
    case BarsTarget::Kind::path:
      break;
  }
  struct stat info = {};
  if (::stat(target.path.c_str(), &info) != 0 && missing_as_file) {
    // O_EXCL makes this fail if something appeared at the path since the stat, so a file made by
    // others is neither overwritten nor reported as made.
    int fd = ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = where + std::strerror(errno);
      return nullptr;
    }
    made = true;
    return std::make_unique<FdSink>(fd, true);
  }
  if (::stat(target.path.c_str(), &info) != 0) {
    // Only a path that does not exist becomes a FIFO; another stat error, such as a folder without
    // access, is reported.
    if (errno != ENOENT || ::mkfifo(target.path.c_str(), 0666) != 0) {
      error = where + "cannot make a FIFO: " + std::strerror(errno);
      return nullptr;
    }
    made = true;
    return std::make_unique<FifoSink>(target.path);
  }
  // An existing FIFO stays a FIFO even when missing paths are made files.
  if (S_ISFIFO(info.st_mode)) return std::make_unique<FifoSink>(target.path);
  // Only a regular file is emptied first; a device is opened as it is. There is no O_CREAT, as the
  // path was just found.
  int flags = O_WRONLY | O_CLOEXEC | (S_ISREG(info.st_mode) ? O_TRUNC : 0);
  int fd = ::open(target.path.c_str(), flags);
  if (fd < 0) {
    error = where + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdSink>(fd, true);
}

}  // namespace common
