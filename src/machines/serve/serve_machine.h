// A machine in front of another that publishes every picture and processed
// frame to the live server, and with --serve-control adds the pages' input
// to its own; everything else goes straight through.
#pragma once

#include "machine/machine.h"
#include "machines/common/bars_out_values.h"
#include "machines/common/forwarding_machine.h"
#include "machines/serve/live_server.h"
#include "machines/serve/picture_encoder.h"

namespace serve {

class ServeMachine : public common::ForwardingMachine {
 public:
  static constexpr uint64_t page_refresh_us = 1'000'000 / 60;

  // `bar_count` and `bars_max` as --bars and --bars-max give them.
  ServeMachine(machine::Machine& inner, LiveServer& server, int bar_count, int bars_max);
  ~ServeMachine() override;

  // The machine's own input first, then the pages'.
  bool poll_event(machine::Event& event) override;
  // With control a page may send a key at any time.
  bool keys_possible() override { return server_.control() || inner_.keys_possible(); }

  void present(const machine::FrameView& frame) override;
  // A machine that shows nothing itself (a headless run) is still presented to
  // for the pages, as often as a window would be.
  uint64_t refresh_interval_us() override {
    const uint64_t inner = inner_.refresh_interval_us();
    return inner != 0 ? inner : page_refresh_us;
  }
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

 private:
  LiveServer& server_;
  PictureEncoder encoder_;
  common::BarsAnalyser analyser_;
  int bars_max_;
  uint64_t frames_ = 0;
  uint8_t counter_ = 0;
};

}  // namespace serve
