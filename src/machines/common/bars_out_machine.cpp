/*
 * Holds pictures and bar values back in two queues, each entry stamped with the time it falls due
 * on the inner machine's clock. present and frame_done fill the queues; release_due empties them
 * and runs after each new entry and around waits, so no extra thread is needed. With a delay of
 * zero both calls go straight on and the queues stay empty.
 */
#include "machines/common/bars_out_machine.h"

#include <algorithm>
#include <cstring>

#include "machine/packed_pixels.h"

namespace common {

namespace {
constexpr std::size_t screen_pixels = std::size_t(machine::screen_width) * machine::screen_height;
}

BarsMachine::BarsMachine(machine::Machine& inner, BarsOut* out, int delay_ms)
    : ForwardingMachine(inner), out_(out), delay_us_(uint64_t(std::max(delay_ms, 0)) * 1000) {
  // At most one picture per refresh interval (taken as 1 ms at least) waits.
  const uint64_t refresh = std::max<uint64_t>(inner_.refresh_interval_us(), 1000);
  // A 100 ms delay with a 16667 us refresh gives 5 + 2 = 7 pictures.
  max_views_ = std::size_t(delay_us_ / refresh) + 2;
}

void BarsMachine::present(const machine::FrameView& frame) {
  pointer_visible_ = frame.pointer_visible;
  pointer_x_ = frame.pointer_x;
  pointer_y_ = frame.pointer_y;
  if (delay_us_ == 0) {
    inner_.present(frame);
    return;
  }
  if (views_.size() >= max_views_) {
    views_.pop_front();  // the one after it then redraws everything
    // The dropped picture's changed rows are lost with it, so only a full redraw is sure to cover
    // them.
    next_redraws_all_ = true;
  }
  LateView late;
  late.due_us = inner_.now_us() + delay_us_;
  late.packed.resize(machine::packed_screen_bytes);
  machine::pack_pixels(frame.pixels, late.packed.data(), screen_pixels);
  std::memcpy(late.colours, frame.colours, sizeof late.colours);
  late.changed_top = frame.changed_top;
  late.changed_bottom = frame.changed_bottom;
  views_.push_back(std::move(late));
  release_due();
}

void BarsMachine::frame_done(const machine::FrameReport& report, const machine::FrameView& frame) {
  inner_.frame_done(report, frame);
  if (out_ == nullptr) return;
  if (delay_us_ == 0) {
    out_->frame(report);
    return;
  }
  // Analysed now, in frame order; only the sending waits.
  frames_.push_back({inner_.now_us() + delay_us_, out_->analyse(report)});
  release_due();
}

// Gives forever when both queues are empty, so wait_until then passes its own deadline on.
uint64_t BarsMachine::next_due() const {
  uint64_t due = machine::forever;
  if (!views_.empty()) due = views_.front().due_us;
  if (!frames_.empty()) due = std::min(due, frames_.front().due_us);
  return due;
}

void BarsMachine::release_due() {
  const uint64_t now = inner_.now_us();
  while (!frames_.empty() && frames_.front().due_us <= now) {
    out_->send(frames_.front().frame);
    frames_.pop_front();
  }
  // Only the newest due picture is shown; the ones before it count as changes.
  int top = machine::screen_height, bottom = 0;
  bool any = false;
  while (!views_.empty() && views_.front().due_us <= now) {
    const LateView& v = views_.front();
    top = std::min(top, v.changed_top);
    bottom = std::max(bottom, v.changed_bottom);
    any = true;
    // Stops with the newest due picture still at the front. Changed rows 10-20 of a skipped
    // picture and 50-60 of this one add up to 10-60.
    if (views_.size() == 1 || views_[1].due_us > now) break;
    views_.pop_front();
  }
  if (!any) return;
  const LateView& v = views_.front();
  unpacked_.resize(screen_pixels);
  machine::unpack_pixels(v.packed.data(), unpacked_.data(), screen_pixels);
  machine::FrameView view;
  view.pixels = unpacked_.data();
  std::memcpy(view.colours, v.colours, sizeof view.colours);
  // The pointer is not delayed: a late picture carries the latest position.
  view.pointer_visible = pointer_visible_;
  view.pointer_x = pointer_x_;
  view.pointer_y = pointer_y_;
  view.changed_top = next_redraws_all_ ? 0 : top;
  view.changed_bottom = next_redraws_all_ ? machine::screen_height : bottom;
  next_redraws_all_ = false;
  // Comes after the last use of v, which refers to this entry; the view has its own pixels and
  // colours.
  views_.pop_front();
  inner_.present(view);
}

void BarsMachine::wait_until(uint64_t deadline_us) {
  for (;;) {
    release_due();
    const uint64_t due = next_due();
    if (due >= deadline_us) {
      inner_.wait_until(deadline_us);
      release_due();
      return;
    }
    inner_.wait_until(due);
    if (inner_.now_us() < due) return;  // woken: an event, a block or a quit
  }
}

}  // namespace common
