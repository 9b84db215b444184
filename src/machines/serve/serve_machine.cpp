/*
 * Passes each picture and frame report to the wrapped machine first, then publishes a message made
 * from the same data. Pictures go through the encoder and reports through the analyser, each of
 * which carries state from one call to the next.
 */
#include "machines/serve/serve_machine.h"

#include <time.h>

#include <memory>

#include "machines/common/bars_out_format.h"

namespace serve {

ServeMachine::ServeMachine(machine::Machine& inner, LiveServer& server, int bar_count, int bars_max)
    : ForwardingMachine(inner), server_(server), analyser_(bar_count), bars_max_(bars_max) {
  if (server_.control()) server_.input().set_waker([this] { inner_.wake(); });
}

// The waker holds this object. Clearing it takes the lock that push holds while calling it, so
// afterwards no server thread is still inside it.
ServeMachine::~ServeMachine() { server_.input().set_waker({}); }

bool ServeMachine::poll_event(machine::Event& event) {
  return inner_.poll_event(event) || server_.input().take(event);
}

namespace {
// The clock a page's Date.now() and performance.timeOrigin read.
uint64_t wall_clock_us() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
}
}  // namespace

void ServeMachine::present(const machine::FrameView& frame) {
  inner_.present(frame);
  auto changes = std::make_shared<const std::string>(encoder_.changes(frame, wall_clock_us()));
  // A client that skipped pictures gets this one whole.
  server_.pictures().publish(std::move(changes), [picture = encoder_.whole()]() mutable {
    return std::make_shared<const std::string>(std::move(picture));
  });
}

void ServeMachine::frame_done(const machine::FrameReport& report, const machine::FrameView& frame) {
  inner_.frame_done(report, frame);
  std::string line =
      common::encode_frame(analyser_.frame(++frames_, report), common::BarsFormat::json, bars_max_, counter_);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  server_.bars().publish(std::make_shared<const std::string>(std::move(line)));
}

}  // namespace serve
