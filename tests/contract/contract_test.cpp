// The Machine contract (machine/machine.h), rule by rule, over every machine:
// the simulated PC, the desktop machine on SDL's offscreen video and dummy
// audio, and the scripted machine of the tests.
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
constexpr std::size_t block_samples = 512;

// A kit stand-in: `blocks` blocks of block_samples queued one after another,
// a wake per completed block, as the sound kit does.
class BlockSink : public machine::AudioSink {
 public:
  BlockSink(Machine& m, int blocks) : machine_(m), blocks_left_(blocks) {}

  void deliver(const int16_t*, const int16_t*, std::size_t n) override {
    bool completed = false;
    {
      std::lock_guard lock(mutex_);
      received_ += n;
      if (blocks_left_ == 0) return;
      if (n > block_samples - filled_) crossed_ = true;
      filled_ += n;
      while (blocks_left_ > 0 && filled_ >= block_samples) {
        filled_ -= block_samples;
        --blocks_left_;
        ++completed_;
        completed = true;
      }
      if (blocks_left_ == 0) filled_ = 0;
    }
    if (completed) machine_.wake();
  }
  std::size_t samples_to_block_end() const override {
    std::lock_guard lock(mutex_);
    return blocks_left_ > 0 ? block_samples - filled_ : 0;
  }

  std::size_t received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
  }
  bool crossed_a_block_end() const {
    std::lock_guard lock(mutex_);
    return crossed_;
  }

 private:
  Machine& machine_;
  mutable std::mutex mutex_;  // deliveries may come from the machine's audio thread
  int blocks_left_;
  std::size_t filled_ = 0;
  std::size_t received_ = 0;
  int completed_ = 0;
  bool crossed_ = false;
};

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
  std::string error;
  ASSERT_TRUE(this->open_capture(1, error)) << error;
  BlockSink& sink = *this->sink;
  uint64_t start = this->m->now_us();
  if (TypeParam::virtual_clock) {
    this->m->wait_until(forever);
    EXPECT_EQ(sink.completed(), 1);
    EXPECT_EQ(this->m->now_us() - start,
              (block_samples * 1'000'000 + machine::capture_rate - 1) / machine::capture_rate);
  } else {
    uint64_t deadline = start + long_wait_us;
    while (sink.completed() == 0 && this->m->now_us() < deadline) this->m->wait_until(deadline);
    EXPECT_EQ(sink.completed(), 1);
    EXPECT_LT(this->m->now_us(), deadline) << "the completed block did not end the wait";
  }
  EXPECT_FALSE(machine::quit_requested());
}

// Rule 5.
TYPED_TEST(MachineContract, AWaitNothingCanEndRequestsQuit) {
  ASSERT_FALSE(this->m->keys_possible());
  this->m->wait_until(forever);
  EXPECT_TRUE(machine::quit_requested());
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
  std::string error;
  ASSERT_TRUE(this->open_capture(0, error)) << error;
  BlockSink& sink = *this->sink;
  if (TypeParam::virtual_clock) {
    this->m->wait_until(this->m->now_us() + 1'000'000);
    EXPECT_EQ(sink.received(), static_cast<std::size_t>(machine::capture_rate));
    return;
  }
  // A device's chunks and start-up make the count coarse: within a factor of two.
  this->wait_for(1'000'000, [] { return false; });
  EXPECT_GT(sink.received(), static_cast<std::size_t>(machine::capture_rate / 2));
  EXPECT_LT(sink.received(), static_cast<std::size_t>(machine::capture_rate * 2));
}

// Rule 9.
TYPED_TEST(MachineContract, VirtualDeliveriesStopAtEachBlockEnd) {
  if (!TypeParam::delivers_audio) GTEST_SKIP() << "capture is delivered by the test";
  if (!TypeParam::virtual_clock) GTEST_SKIP() << "a real-time machine may ignore samples_to_block_end()";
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

}  // namespace
