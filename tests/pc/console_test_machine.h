// A small Machine for tests: its clock moves only in wait_until, input events
// are scheduled at virtual times, capture hands the sink to the test.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace testing_machine {

class TestMachine : public machine::Machine {
 public:
  uint64_t now_us() override { return now_; }

  void wait_until(uint64_t deadline_us) override {
    ++waits;
    uint64_t next = deadline_us;
    for (const Scheduled& s : scheduled_)
      if (s.at_us > now_) next = std::min(next, s.at_us);
    // Nothing to wait for: move on a little so a waiting loop still ends.
    if (next == machine::forever) next = now_ + idle_step_us;
    now_ = std::max(now_, next);
  }
  void wake() override { ++wakes; }

  bool poll_event(machine::Event& event) override {
    for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
      if (it->at_us <= now_) {
        event = it->event;
        scheduled_.erase(it);
        return true;
      }
    }
    return false;
  }

  bool keys_possible() override {
    return keys_can_come || std::any_of(scheduled_.begin(), scheduled_.end(), [](const Scheduled& s) {
             return s.event.kind == machine::Event::Kind::key;
           });
  }

  void present(const machine::FrameView& view) override {
    ++presents;
    last_pointer_visible = view.pointer_visible;
  }
  uint64_t refresh_interval_us() override { return refresh_us; }

  bool open_capture(machine::AudioSink* s, std::string& error) override {
    ++opens;
    if (!capture_works) {
      error = "no capture device";
      return false;
    }
    sink = s;
    return true;
  }
  void close_capture() override {
    ++closes;
    sink = nullptr;
  }

  // Input at a virtual time (now by default).
  void key_at(int code, uint64_t at_us) { schedule(at_us, {machine::Event::Kind::key, code, 0, 0, 0}); }
  void key(int code) { key_at(code, now_); }
  void move(int x, int y) { schedule(now_, {machine::Event::Kind::pointer_move, 0, x, y, 0}); }
  void down(int button, int x, int y) {
    schedule(now_, {machine::Event::Kind::button_down, 0, x, y, button});
  }
  void up(int button, int x, int y) { schedule(now_, {machine::Event::Kind::button_up, 0, x, y, button}); }
  void advance_ms(uint64_t ms) { now_ += ms * 1000; }

  bool keys_can_come = false;
  bool capture_works = true;
  uint64_t refresh_us = 0;  // 0: headless, nothing presented
  int presents = 0;
  bool last_pointer_visible = false;
  machine::AudioSink* sink = nullptr;
  int opens = 0, closes = 0, waits = 0;
  std::atomic<int> wakes{0};
  static constexpr uint64_t idle_step_us = 100000;

 private:
  struct Scheduled {
    uint64_t at_us;
    machine::Event event;
  };
  void schedule(uint64_t at_us, machine::Event event) { scheduled_.push_back({at_us, event}); }

  uint64_t now_ = 0;
  std::vector<Scheduled> scheduled_;
};

// Installs a fresh TestMachine for the life of the object.
struct InstalledMachine {
  InstalledMachine() {
    machine::clear_quit_request();
    machine::install(&m);
  }
  ~InstalledMachine() {
    machine::install(nullptr);
    machine::clear_quit_request();
  }
  TestMachine m;
};

}  // namespace testing_machine
