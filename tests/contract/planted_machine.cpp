/*
 * Runs a simulated machine whose clock moves only inside a wait, to the deadline or the end of the
 * block being filled, whichever is earlier. Each move delivers the samples now due to the open
 * sink, which may wake the machine in turn and so end the wait. Presented frames are drawn into a
 * kept picture, changed spans only.
 */
#include "contract/planted_machine.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "machines/common/render_frame.h"

namespace contract {

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::none:
      return "none";
    case Fault::busy_wait:
      return "busy wait";
    case Fault::fast_capture:
      return "capture clock 45 % fast";
    case Fault::block_end_rounded_down:
      return "block end rounded down";
    case Fault::never_quits:
      return "never requests quit";
    case Fault::drops_last_row:
      return "drops the last row of a changed band";
  }
  return "?";
}

// The clock the capture runs by: the machine's, or 45 % fast.
uint64_t PlantedMachine::feed_clock(uint64_t now) const {
  // Counted from the opening of capture, where both clocks agree: 1,000 us later reads as 1,450.
  if (fault_ != Fault::fast_capture) return now;
  return capture_start_ + (now - capture_start_) * 29 / 20;
}

uint64_t PlantedMachine::block_end() const {
  if (sink_ == nullptr) return machine::forever;
  std::size_t left = sink_->samples_to_block_end();
  uint64_t end = feed_.block_end_us(left);
  // Returned before the arithmetic below, which would turn it into an ordinary time.
  if (end == machine::forever) return end;
  if (fault_ == Fault::block_end_rounded_down)
    end = capture_start_ + (feed_.position() + left) * 1'000'000 / machine::capture_rate;
  // Undoes feed_clock, rounding up: 1,451 us gives 1,001, which feed_clock maps back to 1,451,
  // while rounding down would give 1,000 and fall short at 1,450.
  if (fault_ == Fault::fast_capture) end = capture_start_ + ((end - capture_start_) * 20 + 28) / 29;
  return end;
}

void PlantedMachine::deliver() {
  while (sink_ != nullptr) {
    std::size_t n = feed_.next(feed_clock(now_), sink_->samples_to_block_end());
    if (n == 0) return;
    feed_.sent(n);
    sink_->deliver(silence_.data(), silence_.data(), n);
  }
}

void PlantedMachine::wait_until(uint64_t deadline) {
  // A wake that came before the wait ends it at once and is used up.
  if (woken_.exchange(false)) return;
  for (;;) {
    uint64_t end = block_end();
    uint64_t target = std::min(deadline, end);
    if (target == machine::forever) {
      if (machine::quit_requested()) return;
      // An endless poll sleeps without using the processor; the loop resumes it after a signal.
      if (fault_ == Fault::never_quits)
        for (;;) poll(nullptr, 0, -1);
      machine::request_quit();
      return;
    }
    if (fault_ == Fault::busy_wait) {
      // Spins the wait's length in real time, at most a second.
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(std::min<uint64_t>(
                                                          target > now_ ? target - now_ : 0, 1'000'000));
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    // A deadline already past must not turn the clock back.
    now_ = std::max(now_, target);
    // Must precede the test below, which takes the wake a completed block raises; left behind, it
    // would end the next wait early.
    deliver();
    // The block's end is its deadline too: when it passes the wait is over.
    if (woken_.exchange(false) || now_ >= deadline || now_ >= end) return;
  }
}

void PlantedMachine::present(const machine::FrameView& frame) {
  common::RowSpans spans = redraw_.next(frame);
  for (int i = 0; i < spans.count; ++i) {
    int bottom = spans.span[i].bottom - (fault_ == Fault::drops_last_row ? 1 : 0);
    common::render_rows(frame, picture_.data(), spans.span[i].top, bottom);
  }
}

bool PlantedMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  if (sink == nullptr) {
    error = "no audio sink";
    return false;
  }
  sink_ = sink;
  capture_start_ = now_;
  feed_.start(now_);
  return true;
}

}  // namespace contract
