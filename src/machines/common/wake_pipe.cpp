/*
 * Wakes a poll through a pipe: post() writes a byte unless an earlier post is still marked, and
 * clear() empties the pipe and takes the mark away.
 */
#include "machines/common/wake_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace common {

WakePipe::~WakePipe() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

bool WakePipe::open(std::string& error) {
  if (pipe(fds_) != 0) {
    error = std::strerror(errno);
    fds_[0] = fds_[1] = -1;
    return false;
  }
  // clear() reads until nothing is left, which would hang on a blocking pipe.
  for (int fd : fds_) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void WakePipe::post() {
  if (fds_[1] < 0 || posted_.exchange(true)) return;
  char byte = 0;
  (void)!write(fds_[1], &byte, 1);
}

bool WakePipe::clear() {
  if (fds_[0] < 0) return false;
  posted_ = false;  // before draining: a later post() writes again
  bool any = false;
  char bytes[64];
  while (read(fds_[0], bytes, sizeof bytes) > 0) any = true;
  return any;
}

bool WakePipe::wait(uint64_t timeout_us) {
  // Without a pipe no post can end the sleep, so it is capped at one second.
  if (fds_[0] < 0) {
    usleep(static_cast<useconds_t>(std::min<uint64_t>(timeout_us, 1'000'000)));
    return false;
  }
  pollfd fd = {fds_[0], POLLIN, 0};
  // 1500000 us becomes 1 s and 500000000 ns.
  timespec timeout = {static_cast<time_t>(timeout_us / 1'000'000),
                      static_cast<long>(timeout_us % 1'000'000) * 1000};
  // A signal also ends ppoll(), with -1, so false can come before the timeout.
  if (ppoll(&fd, 1, &timeout, nullptr) <= 0) return false;
  clear();
  return true;
}

}  // namespace common
