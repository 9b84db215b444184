#include "machines/sim/pacer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machines/sim/live_view.h"

namespace sim {

namespace {
constexpr uint64_t view_slice_us = 10'000;  // a view's input wait cannot be interrupted
}

Pacer::Pacer() : origin_(std::chrono::steady_clock::now()) {
  if (pipe(pipe_) == 0)
    for (int fd : pipe_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Pacer::~Pacer() {
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

void Pacer::start() { origin_ = std::chrono::steady_clock::now(); }

void Pacer::interrupt() {
  if (pipe_[1] < 0) return;
  char byte = 1;
  ssize_t ignored = write(pipe_[1], &byte, 1);
  (void)ignored;
}

uint64_t Pacer::elapsed_us() const {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

bool Pacer::wait_for_interrupt(uint64_t timeout_us) {
  if (pipe_[0] < 0) {
    usleep(static_cast<useconds_t>(std::min<uint64_t>(timeout_us, 1'000'000)));
    return false;
  }
  pollfd fd = {pipe_[0], POLLIN, 0};
  timespec timeout = {static_cast<time_t>(timeout_us / 1'000'000),
                      static_cast<long>(timeout_us % 1'000'000) * 1000};
  int ready = ppoll(&fd, 1, &timeout, nullptr);
  if (ready <= 0) return false;
  char bytes[64];
  while (read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

uint64_t Pacer::sleep_until(uint64_t from, uint64_t target, LiveView* view) {
  for (;;) {
    uint64_t elapsed = elapsed_us();
    if (elapsed >= target) return target;
    uint64_t left = target - elapsed;
    if (view == nullptr) {
      if (wait_for_interrupt(left)) return std::clamp(elapsed_us(), from, target);
      continue;
    }
    // A view's input wait cannot be interrupted: wait one slice, then let the
    // machine poll the view.
    view->wait_input(std::min(left, view_slice_us));
    wait_for_interrupt(0);
    return std::clamp(elapsed_us(), from, target);
  }
}

}  // namespace sim
