#include "machines/sim/pacer.h"

#include <algorithm>
#include <string>

#include "machines/common/live_view.h"

namespace sim {

namespace {
constexpr uint64_t view_slice_us = 10'000;  // a view's input wait cannot be interrupted
}

Pacer::Pacer() : origin_(std::chrono::steady_clock::now()) {
  std::string ignored;
  interrupts_.open(ignored);  // without the pipe, sleeps end in slices of at most a second
}

void Pacer::start() { origin_ = std::chrono::steady_clock::now(); }

void Pacer::interrupt() { interrupts_.post(); }

uint64_t Pacer::elapsed_us() const {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

uint64_t Pacer::sleep_until(uint64_t from, uint64_t target, common::LiveView* view) {
  for (;;) {
    uint64_t elapsed = elapsed_us();
    if (elapsed >= target) return target;
    uint64_t left = target - elapsed;
    if (view == nullptr) {
      if (interrupts_.wait(left)) return std::clamp(elapsed_us(), from, target);
      continue;
    }
    // A view's input wait cannot be interrupted: wait one slice, then let the
    // machine poll the view.
    view->wait_input(std::min(left, view_slice_us));
    interrupts_.clear();
    return std::clamp(elapsed_us(), from, target);
  }
}

}  // namespace sim
