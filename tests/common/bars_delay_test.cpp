// The delay line in front of a machine: each picture reaches it the delay
// later, in order, whole; what waits stays bounded whatever the delay.
#include <gtest/gtest.h>

#include <vector>

#include "machines/common/bars_out_machine.h"

namespace {

// A machine on a clock of its own that records what it is shown.
class ClockMachine : public machine::Machine {
 public:
  struct Shown {
    uint64_t at_us;
    uint8_t first_pixel;
    int changed_top, changed_bottom;
  };
  uint64_t now = 0;
  std::vector<Shown> shown;

  uint64_t now_us() override { return now; }
  void wait_until(uint64_t deadline_us) override { now = std::max(now, deadline_us); }
  void wake() override {}
  bool poll_event(machine::Event&) override { return false; }
  bool keys_possible() override { return true; }
  void present(const machine::FrameView& frame) override {
    shown.push_back({now, frame.pixels[0], frame.changed_top, frame.changed_bottom});
  }
  uint64_t refresh_interval_us() override { return 10'000; }
  std::string_view wait_prompt() override { return "prompt"; }
  bool open_capture(machine::AudioSink*, std::string&) override { return true; }
  void close_capture() override {}
};

struct Picture {
  std::vector<uint8_t> pixels =
      std::vector<uint8_t>(std::size_t(machine::screen_width) * machine::screen_height);
  machine::FrameView view(uint8_t colour, int top, int bottom) {
    pixels[0] = colour;
    machine::FrameView v;
    v.pixels = pixels.data();
    v.changed_top = top;
    v.changed_bottom = bottom;
    return v;
  }
};

TEST(BarsDelay, EachPictureIsShownTheDelayLaterInOrder) {
  ClockMachine inner;
  common::BarsMachine late(inner, nullptr, 300);
  Picture picture;
  for (uint8_t n = 1; n <= 3; ++n) {
    late.present(picture.view(n, 10 * n, 10 * n + 5));
    late.wait_until(inner.now + 23'000);  // one block
  }
  EXPECT_TRUE(inner.shown.empty() || inner.shown.front().at_us >= 300'000);
  late.wait_until(400'000);
  ASSERT_EQ(inner.shown.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(inner.shown[i].at_us, 300'000 + 23'000 * i) << "picture " << i;
    EXPECT_EQ(inner.shown[i].first_pixel, i + 1);
    EXPECT_EQ(inner.shown[i].changed_top, 10 * int(i + 1));
  }
  EXPECT_EQ(late.wait_prompt(), "prompt");
}

TEST(BarsDelay, NoDelayPassesEveryPictureAtOnce) {
  ClockMachine inner;
  common::BarsMachine late(inner, nullptr, 0);
  Picture picture;
  late.present(picture.view(7, 0, 480));
  ASSERT_EQ(inner.shown.size(), 1u);
  EXPECT_EQ(inner.shown[0].at_us, 0u);
}

TEST(BarsDelay, PicturesFasterThanTheRefreshAreBoundedAndTheNextIsWhole) {
  ClockMachine inner;
  common::BarsMachine late(inner, nullptr, 2000);
  Picture picture;
  for (int n = 0; n < 5000; ++n) {  // one every 100 us: far more than can be shown
    late.present(picture.view(uint8_t(n % 16), 100, 101));
    inner.now += 100;
  }
  EXPECT_LE(late.views_waiting(), 2000'000u / 10'000 + 2);
  late.wait_until(inner.now + 2'100'000);
  ASSERT_FALSE(inner.shown.empty());
  // Pictures were dropped, so the first one shown redraws every row.
  EXPECT_EQ(inner.shown.front().changed_top, 0);
  EXPECT_EQ(inner.shown.front().changed_bottom, machine::screen_height);
  EXPECT_EQ(inner.shown.back().first_pixel, 4999 % 16);
}

}  // namespace
