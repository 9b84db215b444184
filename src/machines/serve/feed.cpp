/*
 * Numbers published messages and hands them to waiting clients, all under one mutex; each client
 * keeps its own position in seen.
 */
#include "machines/serve/feed.h"

#include <chrono>

namespace serve {

void Feed::publish(Message message, std::function<Message()> catch_up) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    while (messages_.size() > kept_) messages_.pop_front();
    ++newest_;
    catch_up_ = std::move(catch_up);
    catch_up_made_.reset();
  }
  changed_.notify_all();
}

Message Feed::next(uint64_t& seen, int timeout_ms) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return closed_ || newest_ > seen; }) ||
      closed_)
    return nullptr;
  // With newest_ 10 and 4 messages held, oldest is 7. A client at 6 gets number 7 from index 0;
  // one at 5 has missed 6, so it jumps to 10 with the catch-up.
  const uint64_t oldest = newest_ - messages_.size() + 1;
  if (seen != 0 && seen + 1 >= oldest) {
    ++seen;
    return messages_[std::size_t(seen - oldest)];
  }
  seen = newest_;
  if (!catch_up_) return messages_.back();
  if (!catch_up_made_) catch_up_made_ = catch_up_();
  return catch_up_made_;
}

void Feed::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

uint64_t Feed::newest() const {
  std::lock_guard lock(mutex_);
  return newest_;
}

}  // namespace serve
