// The Machine contract (machine/machine.h), rule by rule, over every machine
// built (contract/machines.h): the simulated PC, the desktop machine on SDL's
// offscreen video and dummy audio, the terminal machine, the scripted machine
// of the tests and the suite's own double.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "contract/machines.h"
#include "machine/machine.h"

namespace {

using machine::forever;
using machine::Machine;

constexpr uint64_t long_wait_us = 10'000'000;
using contract::block_samples;
using contract::BlockSink;

template <typename Kind>
class MachineContract : public testing::Test {
 protected:
  void SetUp() override {
    machine::clear_quit_request();
    std::string error;
    m = Kind::make(setup, error);
    if (m == nullptr) GTEST_SKIP() << Kind::name << ": " << error;
    machine::install(m.get());
  }
  void TearDown() override {
    if (m != nullptr) m->close_capture();  // before the sink goes
    sink.reset();
    machine::install(nullptr);
    m.reset();
    machine::clear_quit_request();
  }
  // Makes the machine again with a key scripted 1 ms from its start.
  bool remake_with_key(int code) {
    machine::install(nullptr);
    m.reset();
    setup.key_at_1ms = code;
    std::string error;
    m = Kind::make(setup, error);
    if (m == nullptr) return false;
    machine::install(m.get());
    return true;
  }
  // Waits in steps of at most step_us until done() or span_us have passed.
  template <typename Done>
  void wait_for(uint64_t span_us, Done done, uint64_t step_us = 50'000) {
    uint64_t end = m->now_us() + span_us;
    while (!done() && m->now_us() < end) m->wait_until(std::min(end, m->now_us() + step_us));
  }

  // Opens capture into a fresh sink of `blocks` blocks; false with the reason.
  bool open_capture(int blocks, std::string& error) {
    sink = std::make_unique<BlockSink>(*m, blocks);
    return m->open_capture(sink.get(), error);
  }

  contract::Setup setup;
  std::unique_ptr<Machine> m;
  std::unique_ptr<BlockSink> sink;
};

TYPED_TEST_SUITE(MachineContract, contract::Machines, contract::MachineName);

// Rule 1.
TYPED_TEST(MachineContract, ClockNeverGoesBack) {
  uint64_t before = this->m->now_us();
  for (uint64_t step : {0u, 1u, 999u, 1000u, 15'000u, 1u}) {
    this->m->wait_until(this->m->now_us() + step);
    uint64_t now = this->m->now_us();
    EXPECT_GE(now, before);
    before = now;
  }
  this->m->wait_until(0);  // a deadline already past
  EXPECT_GE(this->m->now_us(), before);
}

// Rule 2.
TYPED_TEST(MachineContract, WaitWithNothingPendingReachesItsDeadline) {
  machine::Event event;
  for (uint64_t step : {1u, 1'500u, 20'000u}) {
    while (this->m->poll_event(event)) {
    }
    uint64_t deadline = this->m->now_us() + step;
    this->m->wait_until(deadline);
    EXPECT_GE(this->m->now_us(), deadline) << "a wait of " << step << " us";
  }
  EXPECT_FALSE(machine::quit_requested());
}

TYPED_TEST(MachineContract, ALongWaitSleeps) {
  EXPECT_TRUE(
      contract::waits_without_busy_waiting(*this->m, {TypeParam::virtual_clock, TypeParam::paced_capture}));
}

// Rule 3: a wake before the wait, from the waiting thread, another thread and
// a signal handler.
Machine* signal_target = nullptr;
void wake_on_signal(int) { signal_target->wake(); }

TYPED_TEST(MachineContract, WakeEndsTheNextWaitFromAnyThreadOrASignalHandler) {
  struct Case {
    const char* from;
    void (*wake)(Machine&);
  };
  const Case cases[] = {
      {"this thread", [](Machine& m) { m.wake(); }},
      {"another thread", [](Machine& m) { std::thread([&m] { m.wake(); }).join(); }},
      {"a signal handler",
       [](Machine& m) {
         signal_target = &m;
         struct sigaction action = {}, previous = {};
         action.sa_handler = wake_on_signal;
         sigemptyset(&action.sa_mask);
         sigaction(SIGUSR1, &action, &previous);
         std::raise(SIGUSR1);
         sigaction(SIGUSR1, &previous, nullptr);
       }},
  };
  for (const Case& c : cases) {
    c.wake(*this->m);
    uint64_t deadline = this->m->now_us() + long_wait_us;
    this->m->wait_until(deadline);
    EXPECT_LT(this->m->now_us(), deadline) << "woken from " << c.from;
  }
}

TYPED_TEST(MachineContract, WakeDuringAWaitEndsIt) {
  if (TypeParam::virtual_clock) GTEST_SKIP() << "a virtual clock moves only while nobody else runs";
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    this->m->wake();
  });
  uint64_t deadline = this->m->now_us() + long_wait_us;
  this->m->wait_until(deadline);
  waker.join();
  EXPECT_LT(this->m->now_us(), deadline);
}

// Rule 4: 512 samples end at 23219.95 us; a machine that rounds down wakes
// one sample short.
TYPED_TEST(MachineContract, AWaitForABlockEndsWithTheBlockComplete) {
  if (!TypeParam::delivers_audio) GTEST_SKIP() << "capture is delivered by the test";
  if (TypeParam::paced_capture) {
    EXPECT_TRUE(contract::block_waits_end_with_the_block_complete(
        *this->m, {TypeParam::virtual_clock, TypeParam::paced_capture}));
    return;
  }
  // The device decides when samples come: the completed block must end the wait.
  std::string error;
  ASSERT_TRUE(this->open_capture(1, error)) << error;
  BlockSink& sink = *this->sink;
  uint64_t deadline = this->m->now_us() + long_wait_us;
  while (sink.completed() == 0 && this->m->now_us() < deadline) this->m->wait_until(deadline);
  EXPECT_EQ(sink.completed(), 1);
  EXPECT_LT(this->m->now_us(), deadline) << "the completed block did not end the wait";
  EXPECT_FALSE(machine::quit_requested());
}

// Rule 5, in a child process: a machine that hangs fails the test.
TYPED_TEST(MachineContract, AWaitNothingCanEndRequestsQuit) {
  ASSERT_FALSE(this->m->keys_possible());
  EXPECT_TRUE(contract::a_wait_nothing_can_end_requests_quit(*this->m));
}

// Rule 6: a second request from the machine would end this test's process.
TYPED_TEST(MachineContract, WaitsAfterAQuitRequestReturn) {
  machine::request_quit();
  for (int i = 0; i < 3; ++i) this->m->wait_until(forever);
  uint64_t deadline = this->m->now_us() + 1'000;
  this->m->wait_until(deadline);
  EXPECT_TRUE(machine::quit_requested());
}

// Rule 7.
TYPED_TEST(MachineContract, NoKeySourceMeansNoKeysPossibleAndNoneArrive) {
  EXPECT_FALSE(this->m->keys_possible());
  machine::Event event;
  for (int i = 0; i < 5; ++i) {
    this->m->wait_until(this->m->now_us() + 10'000);
    while (this->m->poll_event(event)) EXPECT_NE(event.kind, machine::Event::Kind::key);
    EXPECT_FALSE(this->m->keys_possible());
  }
}

TYPED_TEST(MachineContract, AScriptedKeyIsPossibleUntilItIsRead) {
  if (!TypeParam::scripted_input) GTEST_SKIP() << "keys come from a person";
  ASSERT_TRUE(this->remake_with_key('a'));
  EXPECT_TRUE(this->m->keys_possible());
  machine::Event event;
  bool read = false;
  this->wait_for(100'000, [&] {
    while (this->m->poll_event(event))
      read = read || (event.kind == machine::Event::Kind::key && event.key == 'a');
    return read;
  });
  EXPECT_TRUE(read);
  EXPECT_FALSE(this->m->keys_possible());
}

// Rule 8.
TYPED_TEST(MachineContract, CaptureDeliversCaptureRateSamplesASecond) {
  if (!TypeParam::delivers_audio) GTEST_SKIP() << "capture is delivered by the test";
  EXPECT_TRUE(
      contract::captures_at_the_capture_rate(*this->m, {TypeParam::virtual_clock, TypeParam::paced_capture}));
}

// Rule 9.
TYPED_TEST(MachineContract, VirtualDeliveriesStopAtEachBlockEnd) {
  if (!TypeParam::delivers_audio) GTEST_SKIP() << "capture is delivered by the test";
  if (!TypeParam::paced_capture)
    GTEST_SKIP() << "the device decides the chunks: samples_to_block_end() may be ignored";
  std::string error;
  ASSERT_TRUE(this->open_capture(3, error)) << error;
  BlockSink& sink = *this->sink;
  for (int i = 1; i <= 3; ++i) {
    this->m->wait_until(forever);
    EXPECT_EQ(sink.completed(), i);
  }
  EXPECT_FALSE(sink.crossed_a_block_end());
}

// Rule 10.
TYPED_TEST(MachineContract, NoDeliveryAfterCloseCapture) {
  this->m->close_capture();  // nothing open yet
  std::string error;
  ASSERT_TRUE(this->open_capture(0, error)) << error;
  BlockSink& sink = *this->sink;
  if (TypeParam::delivers_audio) this->wait_for(1'000'000, [&] { return sink.received() > 0; });
  this->m->close_capture();
  this->m->close_capture();
  std::size_t at_close = sink.received();
  for (int i = 0; i < 5; ++i) this->m->wait_until(this->m->now_us() + 20'000);
  EXPECT_EQ(sink.received(), at_close);
}

// FrameView: after any run of screen changes the machine shows the frame.
TYPED_TEST(MachineContract, ThePictureIsTheFrameAfterEveryChange) {
  Machine& m = *this->m;
  std::vector<uint32_t> rgb;
  std::string why;
  machine::FrameView none;
  if (m.refresh_interval_us() == 0) GTEST_SKIP() << "headless: nothing is presented";
  if (!TypeParam::picture(m, none, rgb, why)) GTEST_SKIP() << why;
  EXPECT_TRUE(contract::the_picture_is_the_frame(
      m, [&m](const machine::FrameView& last, std::vector<uint32_t>& out, std::string& reason) {
        return TypeParam::picture(m, last, out, reason);
      }));
}

}  // namespace
