// The frame loop's wait on a scripted machine whose audio never arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "analysis/buffers.h"
#include "core/program.h"
#include "core/state.h"
#include "machine/machine.h"
#include "pc/console.h"
#include "pc/mousedrv.h"
#include "pc/runtime.h"
#include "pc/screen.h"
#include "support/script_machine.h"

namespace {

class FrameLoopWait : public testing::Test {
 protected:
  // The machine is installed before the startup hooks run, so they find it in place. With both
  // flags at 0 neither buffer holds a full block, which leaves the pass something to wait for.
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
  // The exit hooks run while the machine is still installed.
  void TearDown() override {
    pc::run_exit_hooks();
    machine::install(nullptr);
    machine::clear_quit_request();
  }
  testing_support::ScriptMachine machine_;
};

TEST_F(FrameLoopWait, AKeyEndsAWaitingPassWithoutProcessing) {
  machine_.type('x', 40);
  // A full copy, so that the pixels can be compared after the pass.
  const pc::Screen before = pc::screen();
  core::frame_pass();
  EXPECT_EQ(machine_.now_us(), 40000u) << "the pass waited for the key";
  EXPECT_TRUE(kbhit()) << "the key is left for the loop test";
  EXPECT_EQ(core::process_buffer, 0) << "no block was processed";
  EXPECT_EQ(std::memcmp(before.pixels, pc::screen().pixels, sizeof before.pixels), 0) << "nothing drawn";
}

TEST_F(FrameLoopWait, AWaitingKeyEndsThePassEvenWhenTheBlockIsFull) {
  machine_.type('x');
  // Lets the machine take in the key before the block is marked full, so both are waiting when the
  // pass begins.
  pc::halt();  // the key arrives
  analysis::flag[0] = 1;
  core::frame_pass();
  EXPECT_EQ(analysis::flag[0].load(), 1) << "the full block waits for a later pass";
  EXPECT_EQ(core::process_buffer, 0);
}

TEST_F(FrameLoopWait, EscapeEndsTheLoopWhenNoBlockEverArrives) {
  // 27 is Escape, due after 500 ms; the clock must read 500,000 us at the end, so the loop stops
  // without waiting further.
  machine_.type(27, 500);
  core::frame_loop();
  EXPECT_EQ(machine_.now_us(), 500000u);
  EXPECT_TRUE(machine_.idle()) << "the key was taken";
}

}  // namespace
