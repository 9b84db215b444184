/*
 * Splits the script into a time queue and a frame queue, each sorted once by when its events fall
 * due, and hands out the due ones in the order they were written. Each entry keeps its place in
 * the file so that take_due can restore that order after popping from both fronts. timed_keys_
 * must match the key events left in the time queue, because key_can_come relies on it instead of
 * searching.
 */
#include "machines/sim/script_queue.h"

#include <algorithm>

namespace sim {

namespace {

bool is_key(const ScriptEvent& e) {
  return e.action == ScriptEvent::Action::input && e.input.kind == machine::Event::Kind::key;
}

}  // namespace

ScriptQueue::ScriptQueue(const std::vector<ScriptEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ScriptEvent& e = events[i];
    if (e.when == ScriptEvent::When::time) {
      by_time_.push_back({i, e});
      if (is_key(e)) ++timed_keys_;
    } else {
      by_frame_.push_back({i, e});
    }
  }
  auto earlier = [](const Entry& a, const Entry& b) { return a.event.at < b.event.at; };
  // With the earliest event in front, take_due can stop at the first one that is not due.
  std::stable_sort(by_time_.begin(), by_time_.end(), earlier);
  std::stable_sort(by_frame_.begin(), by_frame_.end(), earlier);
}

std::vector<ScriptEvent> ScriptQueue::take_due(uint64_t now_us, uint64_t frames_done) {
  std::vector<Entry> due;
  while (!by_time_.empty() && by_time_.front().event.at <= now_us) {
    if (is_key(by_time_.front().event)) --timed_keys_;
    due.push_back(std::move(by_time_.front()));
    by_time_.pop_front();
  }
  while (!by_frame_.empty() && by_frame_.front().event.at <= frames_done) {
    due.push_back(std::move(by_frame_.front()));
    by_frame_.pop_front();
  }
  std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::vector<ScriptEvent> events;
  events.reserve(due.size());
  for (Entry& entry : due) events.push_back(std::move(entry.event));
  return events;
}

uint64_t ScriptQueue::next_time_us() const {
  return by_time_.empty() ? machine::forever : by_time_.front().event.at;
}

bool ScriptQueue::key_can_come(uint64_t frames_done) const {
  if (timed_keys_ > 0) return true;
  for (const Entry& entry : by_frame_) {
    // The queue is sorted, so every entry after this one is for a later frame as well.
    if (entry.event.at > frames_done) return false;
    if (is_key(entry.event)) return true;
  }
  return false;
}

}  // namespace sim
