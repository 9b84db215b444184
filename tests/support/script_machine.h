// A scripted Machine for tests: input events at virtual
// times, a clock that moves only while the program waits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "machine/machine.h"

namespace testing_support {

class ScriptMachine : public machine::Machine {
 public:
  // Input `ms` milliseconds from now. Keys are typed at least 1 ms apart, so
  // that a long script never overruns the keyboard buffer.
  void key(int code, uint64_t ms = 0) {
    machine::Event e;
    e.kind = machine::Event::Kind::key;
    e.key = code;
    uint64_t at = std::max(now_ + ms * 1000, last_key_ + 1000);
    last_key_ = at;
    events_.emplace_back(at, e);
    sort();
  }
  void keys(std::initializer_list<int> codes) {
    for (int code : codes) key(code);
  }
  void move(int x, int y, uint64_t ms = 0) { add(ms, pointer(machine::Event::Kind::pointer_move, 0, x, y)); }
  void down(int button, int x, int y, uint64_t ms = 0) {
    add(ms, pointer(machine::Event::Kind::button_down, button, x, y));
  }
  void up(int button, int x, int y, uint64_t ms = 0) {
    add(ms, pointer(machine::Event::Kind::button_up, button, x, y));
  }
  void click(int button, int x, int y) {
    down(button, x, y);
    up(button, x, y);
  }

  uint64_t now_us() override { return now_; }
  void wait_until(uint64_t deadline) override {
    ++waits;
    uint64_t next = deadline;
    for (const auto& e : events_) next = std::min(next, e.first);
    if (next == machine::forever) {
      // Nothing can ever arrive: end the run rather than hang.
      machine::request_quit();
      return;
    }
    now_ = std::max(now_, next);
  }
  void wake() override {}
  bool poll_event(machine::Event& e) override {
    for (auto it = events_.begin(); it != events_.end(); ++it)
      if (it->first <= now_) {
        e = it->second;
        events_.erase(it);
        return true;
      }
    return false;
  }
  bool keys_possible() override {
    return std::any_of(events_.begin(), events_.end(),
                       [](const auto& e) { return e.second.kind == machine::Event::Kind::key; });
  }
  void present(const machine::FrameView&) override {}
  uint64_t refresh_interval_us() override { return 0; }
  bool open_capture(machine::AudioSink*, std::string&) override { return true; }
  void close_capture() override {}

  bool idle() const { return events_.empty(); }
  int waits = 0;

 private:
  static machine::Event pointer(machine::Event::Kind kind, int button, int x, int y) {
    machine::Event e;
    e.kind = kind;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
  }
  void add(uint64_t ms, machine::Event e) {
    events_.emplace_back(now_ + ms * 1000, e);
    sort();
  }
  void sort() {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  uint64_t now_ = 0;
  uint64_t last_key_ = 0;
  std::deque<std::pair<uint64_t, machine::Event>> events_;
};

}  // namespace testing_support
