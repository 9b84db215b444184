// The bar outputs of a run: each frame's values go to every --bars-out
// target through its own bounded queue and writer thread, so a slow or
// missing reader never holds the frame loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/bars_out_options.h"
#include "machines/common/bars_out_values.h"

namespace common {

constexpr std::size_t bars_queue_frames = 64;  // about 1.5 s of frames

class BarsOutput;

class BarsOut {
 public:
  struct Setup {
    BarsOptions options;
    std::string program;  // the name in messages
    // Every frame is written, in order: the frame loop waits for room (a
    // virtual clock, faster than real time), and a missing path is made a
    // regular file. Otherwise the oldest is dropped, a missing path a FIFO.
    bool complete = false;
  };

  // Checks every target first, then opens them all; null with a one-line
  // reason (and nothing left behind) when one fails.
  static std::unique_ptr<BarsOut> open(const Setup& setup, std::string& error);
  ~BarsOut();

  // The values of one processed frame, made now.
  BarsFrame analyse(const machine::FrameReport& report);
  // Hands a frame to every output.
  void send(const BarsFrame& frame);
  void frame(const machine::FrameReport& report) { send(analyse(report)); }

  // Writes what is queued (giving up on stuck readers within about a second)
  // and stops the writers; a line on stderr per output that dropped frames.
  void finish();
  // Frames each output dropped so far, in target order.
  std::vector<uint64_t> dropped() const;

 private:
  explicit BarsOut(const Setup& setup);
  Setup setup_;
  BarsAnalyser analyser_;
  uint64_t frames_ = 0;
  std::vector<std::unique_ptr<BarsOutput>> outputs_;
};

}  // namespace common
