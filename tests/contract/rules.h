// The contract's rules that need more than one call to show, as checks on any
// machine: the typed suite runs them on every machine, and the planted-fault
// tests run them on a double with one fault to see each check fail.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace contract {

constexpr std::size_t block_samples = 512;

// A kit stand-in: `blocks` blocks of block_samples queued one after another,
// a wake per completed block, as the sound kit does.
class BlockSink : public machine::AudioSink {
 public:
  BlockSink(machine::Machine& m, int blocks) : machine_(m), blocks_left_(blocks) {}

  void deliver(const int16_t*, const int16_t*, std::size_t n) override;
  std::size_t samples_to_block_end() const override;

  std::size_t received() const;
  int completed() const;
  bool crossed_a_block_end() const;

 private:
  machine::Machine& machine_;
  mutable std::mutex mutex_;  // deliveries may come from the machine's audio thread
  int blocks_left_;
  std::size_t filled_ = 0;
  std::size_t received_ = 0;
  int completed_ = 0;
  bool crossed_ = false;
};

// How a machine keeps time and gets its samples.
struct Timing {
  bool virtual_clock = false;
  // The machine works out when samples are due itself (a virtual clock, or
  // real time from a generator or a file), so it knows when a block ends.
  bool paced_capture = false;
};

// A long wait with capture open costs little processor time: no busy wait.
testing::AssertionResult waits_without_busy_waiting(machine::Machine& m, const Timing& timing);
// Over 10 s of the machine's time capture delivers capture_rate a second, within 1 %.
testing::AssertionResult captures_at_the_capture_rate(machine::Machine& m, const Timing& timing);
// A wait for the block being filled ends with it complete, never a sample early.
testing::AssertionResult block_waits_end_with_the_block_complete(machine::Machine& m, const Timing& timing);
// A wait that nothing can end requests quit and returns within a few seconds;
// run in a child process, so a machine that hangs fails instead of hanging the suite.
testing::AssertionResult a_wait_nothing_can_end_requests_quit(machine::Machine& m);

// What the machine shows now (640 x 480, 0xRRGGBB), given the frame last
// presented; false with the reason when it cannot be read.
using PictureReader =
    std::function<bool(const machine::FrameView& last, std::vector<uint32_t>& rgb, std::string& why)>;
// After every one of a run of screen changes (bands of rows, colour changes,
// the pointer moving, showing and hiding) the picture is the frame.
testing::AssertionResult the_picture_is_the_frame(machine::Machine& m, const PictureReader& read);

}  // namespace contract
