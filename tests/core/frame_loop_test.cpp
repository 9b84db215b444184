// The frame loop's wait on a scripted machine whose audio never arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "analysis/buffers.h"
#include "core/program.h"
#include "core/state.h"
#include "machine/machine.h"
#include "pc/console.h"
#include "pc/mousedrv.h"
#include "pc/runtime.h"
#include "pc/screen.h"

namespace {

// Keys at given times; the clock moves only while the program waits.
class KeyMachine : public machine::Machine {
 public:
  void key_at(uint64_t ms, int code) {
    machine::Event e;
    e.key = code;
    events_.emplace_back(ms * 1000, e);
  }
  uint64_t now_us() override { return now_; }
  void wait_until(uint64_t deadline) override {
    if (!events_.empty() && events_.front().first <= deadline) {
      now_ = std::max(now_, events_.front().first);
      return;
    }
    if (deadline == machine::forever) {
      waited_forever_ = true;
      machine::request_quit();
      return;
    }
    now_ = deadline;
  }
  void wake() override {}
  bool poll_event(machine::Event& e) override {
    if (events_.empty() || events_.front().first > now_) return false;
    e = events_.front().second;
    events_.pop_front();
    return true;
  }
  bool keys_possible() override { return !events_.empty(); }
  void present(const machine::FrameView&) override {}
  uint64_t refresh_interval_us() override { return 0; }
  bool open_capture(machine::AudioSink*, std::string&) override { return true; }
  void close_capture() override {}
  bool waited_forever_ = false;

 private:
  uint64_t now_ = 0;
  std::deque<std::pair<uint64_t, machine::Event>> events_;
};

class FrameLoopWait : public testing::Test {
 protected:
  void SetUp() override {
    machine::clear_quit_request();
    machine::install(&machine_);
    pc::reset_keyboard();
    pc::mousedrv::set_installed(false);
    pc::run_startup_hooks();
    analysis::setup_buffers(512);
    core::process_buffer = 0;
    analysis::flag[0] = 0;
    analysis::flag[1] = 0;
    core::avslutt = 0;
  }
  void TearDown() override {
    pc::run_exit_hooks();
    machine::install(nullptr);
    machine::clear_quit_request();
  }
  KeyMachine machine_;
};

TEST_F(FrameLoopWait, AKeyEndsAWaitingPassWithoutProcessing) {
  machine_.key_at(40, 'x');
  const pc::Screen before = pc::screen();
  core::frame_pass();
  EXPECT_EQ(machine_.now_us(), 40000u) << "the pass waited for the key";
  EXPECT_TRUE(kbhit()) << "the key is left for the loop test";
  EXPECT_EQ(core::process_buffer, 0) << "no block was processed";
  EXPECT_EQ(std::memcmp(before.pixels, pc::screen().pixels, sizeof before.pixels), 0) << "nothing drawn";
}

TEST_F(FrameLoopWait, AWaitingKeyEndsThePassEvenWhenTheBlockIsFull) {
  analysis::flag[0] = 1;
  machine_.key_at(0, 'x');
  core::frame_pass();
  EXPECT_EQ(analysis::flag[0].load(), 1) << "the full block waits for a later pass";
  EXPECT_EQ(core::process_buffer, 0);
}

TEST_F(FrameLoopWait, EscapeEndsTheLoopWhenNoBlockEverArrives) {
  machine_.key_at(500, 27);
  core::frame_loop();
  EXPECT_EQ(machine_.now_us(), 500000u);
  EXPECT_FALSE(machine_.waited_forever_);
}

}  // namespace
