// A machine in front of another that publishes every picture and processed
// frame to the live server; everything else goes straight through.
#pragma once

#include "machine/machine.h"
#include "machines/common/bars_out_values.h"
#include "machines/serve/live_server.h"
#include "machines/serve/picture_encoder.h"

namespace serve {

class ServeMachine : public machine::Machine {
 public:
  static constexpr uint64_t page_refresh_us = 1'000'000 / 60;

  // `bar_count` and `bars_max` as --bars and --bars-max give them.
  ServeMachine(machine::Machine& inner, LiveServer& server, int bar_count, int bars_max);

  uint64_t now_us() override { return inner_.now_us(); }
  void wait_until(uint64_t deadline_us) override { inner_.wait_until(deadline_us); }
  void wake() override { inner_.wake(); }
  bool poll_event(machine::Event& event) override { return inner_.poll_event(event); }
  bool keys_possible() override { return inner_.keys_possible(); }
  void present(const machine::FrameView& frame) override;
  // A machine that shows nothing itself (a headless run) is still presented to
  // for the pages, as often as a window would be.
  uint64_t refresh_interval_us() override {
    const uint64_t inner = inner_.refresh_interval_us();
    return inner != 0 ? inner : page_refresh_us;
  }
  std::string_view wait_prompt() override { return inner_.wait_prompt(); }
  bool open_capture(machine::AudioSink* sink, std::string& error) override {
    return inner_.open_capture(sink, error);
  }
  void close_capture() override { inner_.close_capture(); }
  void frame_begun() override { inner_.frame_begun(); }
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

 private:
  machine::Machine& inner_;
  LiveServer& server_;
  PictureEncoder encoder_;
  common::BarsAnalyser analyser_;
  int bars_max_;
  uint64_t frames_ = 0;
  uint8_t counter_ = 0;
};

}  // namespace serve
