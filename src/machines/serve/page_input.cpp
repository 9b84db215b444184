/*
 * Holds page events in arrival order under one mutex, which also covers installing and running the
 * waker.
 */
#include "machines/serve/page_input.h"

namespace serve {

bool PageInput::push(const machine::Event& event) {
  std::lock_guard lock(mutex_);
  if (waiting_.size() >= most_waiting) return false;
  waiting_.push_back(event);
  // Runs with the mutex held, so a waker that called push, take or set_waker would deadlock.
  if (waker_) waker_();
  return true;
}

bool PageInput::take(machine::Event& event) {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) return false;
  event = waiting_.front();
  waiting_.pop_front();
  return true;
}

void PageInput::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

}  // namespace serve
