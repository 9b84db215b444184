// The scripted Machine of the tests: input events at virtual times, a clock
// that moves only while the program waits (or when the test moves it), capture
// that hands the sink to the test, and counts of what the program asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace testing_support {

// A pointer move or button event at screen pixel (x, y).
machine::Event pointer_event(machine::Event::Kind kind, int x, int y, int button = 0);

class ScriptMachine : public machine::Machine {
 public:
  // A key at exactly now, or at virtual time at_us.
  void key(int code) { key_at(code, now_); }
  void key_at(int code, uint64_t at_us);
  // A key typed `ms` milliseconds from now, at least 1 ms after the key typed
  // before it, so that a long script never overruns the keyboard buffer.
  void type(int code, uint64_t ms = 0);
  void type_keys(std::initializer_list<int> codes);
  // Pointer input `ms` milliseconds from now.
  void move(int x, int y, uint64_t ms = 0);
  void down(int button, int x, int y, uint64_t ms = 0);
  void up(int button, int x, int y, uint64_t ms = 0);
  void click(int button, int x, int y);
  void advance_ms(uint64_t ms) { now_ += ms * 1000; }
  // No input is left to deliver.
  bool idle() const { return events_.empty(); }

  uint64_t now_us() override { return now_; }
  // Moves the clock to the deadline or the next input; a wake since the last
  // wait ends it where it is. A wait that nothing can end requests quit, or
  // with idle_step_us set moves on by that much.
  void wait_until(uint64_t deadline_us) override;
  void wake() override {
    ++wakes;
    woken_.store(true);
  }
  bool poll_event(machine::Event& event) override;
  // Keys are possible while one is scripted or keys_can_come is set.
  bool keys_possible() override;
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override { return refresh_us; }
  std::string_view wait_prompt() override { return prompt; }
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;

  bool keys_can_come = false;
  bool capture_works = true;
  uint64_t refresh_us = 0;    // 0: headless, nothing presented
  std::string_view prompt;    // the line under the text page during a key wait
  uint64_t idle_step_us = 0;  // 0: a wait nothing can end requests quit
  machine::AudioSink* sink = nullptr;
  int presents = 0;
  bool last_pointer_visible = false;
  std::vector<uint8_t> last_picture;  // colour indices of the last present
  int opens = 0, closes = 0, waits = 0;
  std::atomic<int> wakes{0};

 private:
  void add(uint64_t at_us, const machine::Event& event);

  uint64_t now_ = 0;
  uint64_t last_typed_ = 0;
  std::atomic<bool> woken_{false};
  std::vector<std::pair<uint64_t, machine::Event>> events_;  // in time order
};

// Installs a fresh ScriptMachine for the life of the object, with no quit
// request before or after.
struct InstalledMachine {
  InstalledMachine();
  ~InstalledMachine();
  ScriptMachine m;
};

}  // namespace testing_support
