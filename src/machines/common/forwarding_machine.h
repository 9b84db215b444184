// A machine in front of another: every call goes straight through unless the
// one in front overrides it, so a call the Machine interface gains later is
// passed on by every such machine without each naming it.
#pragma once

#include "machine/machine.h"

namespace common {

class ForwardingMachine : public machine::Machine {
 public:
  explicit ForwardingMachine(machine::Machine& inner) : inner_(inner) {}

  uint64_t now_us() override { return inner_.now_us(); }
  void wait_until(uint64_t deadline_us) override { inner_.wait_until(deadline_us); }
  void wake() override { inner_.wake(); }
  bool poll_event(machine::Event& event) override { return inner_.poll_event(event); }
  bool keys_possible() override { return inner_.keys_possible(); }
  void present(const machine::FrameView& frame) override { inner_.present(frame); }
  uint64_t refresh_interval_us() override { return inner_.refresh_interval_us(); }
  std::string_view wait_prompt() override { return inner_.wait_prompt(); }
  bool open_capture(machine::AudioSink* sink, std::string& error) override {
    return inner_.open_capture(sink, error);
  }
  void close_capture() override { inner_.close_capture(); }
  void frame_begun() override { inner_.frame_begun(); }
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override {
    inner_.frame_done(report, frame);
  }

 protected:
  machine::Machine& inner_;
};

}  // namespace common
