#include "machines/serve/serve_machine.h"

#include <memory>

#include "machines/common/bars_out_format.h"

namespace serve {

ServeMachine::ServeMachine(machine::Machine& inner, LiveServer& server, int bar_count, int bars_max)
    : ForwardingMachine(inner), server_(server), analyser_(bar_count), bars_max_(bars_max) {}

void ServeMachine::present(const machine::FrameView& frame) {
  inner_.present(frame);
  auto changes = std::make_shared<const std::string>(encoder_.changes(frame));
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
