// The simulated machine: virtual time, audio delivery to the blocks, scripted
// events, the end of a run.
#include <gtest/gtest.h>

#include <sstream>

#include "machines/sim/sim_machine.h"

namespace {

using machine::forever;

// Sample k of the capture is the number k (mod 2^15).
class CountingSource : public sources::AudioSource {
 public:
  // The offset makes the two inputs differ, so a swap of microphone and aux shows up in the
  // samples.
  explicit CountingSource(int offset = 0) : offset_(offset) {}
  // Values depend on the absolute index first + i and not on earlier calls, so the stream is the
  // same however the machine cuts it into pieces.
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>((first + i + offset_) & 0x7fff);
  }

 private:
  int offset_;
};

// A kit stand-in: blocks of 512 queued on request, a wake per completed block.
class BlockSink : public machine::AudioSink {
 public:
  explicit BlockSink(machine::Machine& m) : machine_(m) {}
  // mic holds n samples and aux n interleaved stereo pairs. Samples are recorded whether or not a
  // block is queued; block accounting runs only while one is.
  void deliver(const int16_t* mic, const int16_t* aux, std::size_t n) override {
    // A delivery must stop at the block end that samples_to_block_end() announced. The exact test
    // for 512 below relies on this: a larger piece would step over it.
    if (queued > 0) {
      EXPECT_LE(n, 512 - filled);
    }
    for (std::size_t i = 0; i < n; ++i) {
      mic_samples.push_back(mic[i]);
      EXPECT_EQ(aux[2 * i], aux[2 * i + 1]);
      aux_samples.push_back(aux[2 * i]);
    }
    if (queued == 0) return;
    filled += n;
    // The time is noted before wake(), at the moment the last sample came in. The wake is what
    // ends a wait_until(forever) in the tests.
    if (filled == 512) {
      filled = 0;
      --queued;
      completions.push_back(machine_.now_us());
      machine_.wake();
    }
  }
  // 0 stands for "no block end ahead", which leaves the machine free to deliver pieces of any
  // size.
  std::size_t samples_to_block_end() const override { return queued > 0 ? 512 - filled : 0; }

  // One block is ready from the start. A test that wants more sets this again after each
  // completion.
  int queued = 1;
  std::size_t filled = 0;
  std::vector<int16_t> mic_samples, aux_samples;
  std::vector<uint64_t> completions;

 private:
  machine::Machine& machine_;
};

// A script that does not parse fails the test here, but the events are still returned and the test
// goes on.
std::vector<sim::ScriptEvent> script(const std::string& text) {
  std::istringstream in(text);
  std::vector<sim::ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(sim::parse_script(in, "test", events, error)) << error;
  return events;
}

// The installed machine and the quit request are global state. Both are reset around each test so
// that one test cannot end the next.
class SimMachineTest : public testing::Test {
 protected:
  void SetUp() override { machine::clear_quit_request(); }
  // The machine made by a test is a local of its body and already destroyed here, so the installed
  // pointer has to be replaced.
  void TearDown() override {
    machine::install(nullptr);
    machine::clear_quit_request();
  }

  std::unique_ptr<sim::SimMachine> make(sim::SimSetup setup = {}) {
    auto m = std::make_unique<sim::SimMachine>(std::move(setup));
    machine::install(m.get());
    return m;
  }

  // Reports one finished, all-zero frame. The pixel buffer lives only until this call returns.
  void frame(sim::SimMachine& m) {
    uint8_t pixels[machine::screen_width * machine::screen_height] = {};
    machine::FrameView view;
    view.pixels = pixels;
    m.frame_done(machine::FrameReport{}, view);
  }
};

// ceil(k * 10^6 / 22050): when sample k - 1 has arrived.
uint64_t arrival_us(uint64_t k) { return (k * 1'000'000 + 22049) / 22050; }

TEST_F(SimMachineTest, ClockMovesOnlyInsideWaits) {
  auto m = make();
  EXPECT_EQ(m->now_us(), 0u);
  EXPECT_EQ(m->now_us(), 0u);
  m->wait_until(1234);
  EXPECT_EQ(m->now_us(), 1234u);
  m->wait_until(1000);  // a deadline already past returns at once
  EXPECT_EQ(m->now_us(), 1234u);
}

TEST_F(SimMachineTest, BlocksCompleteWhenTheirLastSampleArrives) {
  sim::SimSetup setup;
  setup.mic = std::make_unique<CountingSource>();
  setup.aux = std::make_unique<CountingSource>(100);
  auto m = make(std::move(setup));
  // Capture opens at 5000 us, which shows that arrival times count from the opening and not from
  // time 0.
  m->wait_until(5000);
  BlockSink sink(*m);
  std::string error;
  ASSERT_TRUE(m->open_capture(&sink, error));
  for (int block = 1; block <= 50; ++block) {
    m->wait_until(forever);
    ASSERT_EQ(sink.completions.size(), static_cast<std::size_t>(block));
    // Block 1 ends at 5000 + ceil(23219.95) = 28220. Each end is rounded from the total sample
    // count, so errors do not add up: block 50 comes 1160998 us after the opening, not 50 * 23220
    // = 1161000.
    EXPECT_EQ(m->now_us(), 5000 + arrival_us(512u * block)) << block;
    EXPECT_EQ(sink.completions.back(), m->now_us());
    // Queued again before the next wait. The clock stands still in between, so no sample arrives
    // without a block.
    sink.queued = 1;
  }
  // The counting values prove that the 25600 samples came in order, with none lost or repeated at
  // the block ends.
  ASSERT_EQ(sink.mic_samples.size(), 50u * 512);
  for (std::size_t k = 0; k < sink.mic_samples.size(); ++k) {
    ASSERT_EQ(sink.mic_samples[k], static_cast<int16_t>(k & 0x7fff)) << k;
    ASSERT_EQ(sink.aux_samples[k], static_cast<int16_t>((k + 100) & 0x7fff)) << k;
  }
  EXPECT_FALSE(machine::quit_requested());
}

TEST_F(SimMachineTest, SamplesKeepArrivingWhileNoBlockIsQueued) {
  sim::SimSetup setup;
  setup.mic = std::make_unique<CountingSource>();
  auto m = make(std::move(setup));
  BlockSink sink(*m);
  sink.queued = 0;
  std::string error;
  ASSERT_TRUE(m->open_capture(&sink, error));
  // The 22050th sample arrives at exactly 1000000 us, and a sample due at the deadline itself is
  // included.
  m->wait_until(1'000'000);
  EXPECT_EQ(sink.mic_samples.size(), 22050u);
  EXPECT_EQ(m->samples_delivered(), 22050u);
  m->wait_until(1'000'000 + 45);  // sample 22050 arrives at 1000045.35 us
  EXPECT_EQ(sink.mic_samples.size(), 22050u);
  m->wait_until(1'000'000 + 46);
  EXPECT_EQ(sink.mic_samples.size(), 22051u);
  // After closing, the clock still moves but samples stop.
  m->close_capture();
  m->wait_until(2'000'000);
  EXPECT_EQ(sink.mic_samples.size(), 22051u);
}

// A wake sent while nobody waits is remembered. It ends one wait without moving the clock and is
// then used up, so the second wait runs to its deadline.
TEST_F(SimMachineTest, WakeEndsTheNextWait) {
  auto m = make();
  m->wake();
  m->wait_until(10'000);
  EXPECT_EQ(m->now_us(), 0u);
  m->wait_until(10'000);
  EXPECT_EQ(m->now_us(), 10'000u);
}

// Without capture, script or view nothing could end this wait, so the machine asks to quit instead
// of hanging.
TEST_F(SimMachineTest, AWaitThatNothingCanEndRequestsQuit) {
  auto m = make();
  m->wait_until(forever);
  EXPECT_TRUE(machine::quit_requested());
  m->wait_until(forever);  // and returns again without a second request
  EXPECT_TRUE(machine::quit_requested());
}

TEST_F(SimMachineTest, TimedEventsArriveAtTheirMomentInFileOrder) {
  sim::SimSetup setup;
  // Script times are milliseconds. The t10 line stands second but comes first, while the three t30
  // lines keep their order in the file.
  setup.script = script("t30 key b\nt10 key a\nt30 click left 4 5\nt30 key c\n");
  auto m = make(std::move(setup));
  EXPECT_TRUE(m->keys_possible());
  machine::Event e;
  EXPECT_FALSE(m->poll_event(e));
  m->wait_until(forever);
  EXPECT_EQ(m->now_us(), 10'000u);
  ASSERT_TRUE(m->poll_event(e));
  EXPECT_EQ(e.key, 'a');
  EXPECT_FALSE(m->poll_event(e));
  m->wait_until(20'000);
  EXPECT_EQ(m->now_us(), 20'000u);
  EXPECT_FALSE(m->poll_event(e));
  m->wait_until(forever);
  EXPECT_EQ(m->now_us(), 30'000u);
  std::vector<machine::Event::Kind> kinds;
  while (m->poll_event(e)) kinds.push_back(e.kind);
  using K = machine::Event::Kind;
  // The click becomes three events, a move, a press and a release, between the keys b and c.
  EXPECT_EQ(kinds, (std::vector<K>{K::key, K::pointer_move, K::button_down, K::button_up, K::key}));
  EXPECT_FALSE(m->keys_possible());
  EXPECT_FALSE(machine::quit_requested());
}

TEST_F(SimMachineTest, FrameEventsArriveAtTheFirstWaitAfterTheirFrame) {
  sim::SimSetup setup;
  setup.script = script("f0 key a\nf2 key b\n");
  auto m = make(std::move(setup));
  machine::Event e;
  m->wait_until(100);
  // f0 is due before any frame is done, so the first wait returns at once with the clock still at
  // 0.
  EXPECT_EQ(m->now_us(), 0u);
  ASSERT_TRUE(m->poll_event(e));
  EXPECT_EQ(e.key, 'a');
  frame(*m);
  m->wait_until(100);
  EXPECT_FALSE(m->poll_event(e));
  frame(*m);
  EXPECT_FALSE(m->poll_event(e));  // not before the program waits
  m->wait_until(200);
  // The wait asked for 200 but ends at 100, because the event of frame 2 was already due when it
  // began.
  EXPECT_EQ(m->now_us(), 100u);
  ASSERT_TRUE(m->poll_event(e));
  EXPECT_EQ(e.key, 'b');
}

TEST_F(SimMachineTest, KeysArePossibleOnlyWhileScriptedKeysRemain) {
  sim::SimSetup setup;
  setup.script = script("t10 click left 1 1\nt20 key x\nt30 move 3 3\n");
  auto m = make(std::move(setup));
  machine::Event e;
  EXPECT_TRUE(m->keys_possible());
  m->wait_until(forever);
  while (m->poll_event(e)) {
  }
  EXPECT_TRUE(m->keys_possible());
  m->wait_until(forever);
  EXPECT_TRUE(m->keys_possible());  // delivered but not yet read
  while (m->poll_event(e)) {
  }
  // The move at t30 is still to come, but it is not a key.
  EXPECT_FALSE(m->keys_possible());
}

TEST_F(SimMachineTest, ScriptQuitRequestsQuit) {
  sim::SimSetup setup;
  setup.script = script("t50 quit\n");
  auto m = make(std::move(setup));
  m->wait_until(40'000);
  EXPECT_FALSE(machine::quit_requested());
  m->wait_until(forever);
  EXPECT_EQ(m->now_us(), 50'000u);
  EXPECT_TRUE(machine::quit_requested());
}

TEST_F(SimMachineTest, FramesOptionEndsTheRunAfterThatFrame) {
  sim::SimSetup setup;
  setup.frames = 3;
  auto m = make(std::move(setup));
  frame(*m);
  frame(*m);
  EXPECT_FALSE(machine::quit_requested());
  frame(*m);
  EXPECT_TRUE(machine::quit_requested());
  EXPECT_EQ(m->frames_done(), 3u);
}

// With no frame count given, the end is worked out from the script: one second past its last
// event, counted in frames for f events and in virtual time for t events.
TEST_F(SimMachineTest, DefaultEndCoversTheScript) {
  struct Case {
    const char* script;
    uint64_t frames;    // the run ends after this frame
    uint64_t frame_us;  // virtual time each frame takes
  } cases[] = {
      {"", sim::default_frames, 1000},
      {"f500 key a\n", 500 + sim::frames_per_second, 1000},
      {"t20000 key a\n", 21'000, 1000},  // 21 s at 1 ms a frame
  };
  for (const Case& c : cases) {
    // The previous case ended by requesting quit, which would stop this loop before its first
    // frame.
    machine::clear_quit_request();
    sim::SimSetup setup;
    setup.script = script(c.script);
    auto m = make(std::move(setup));
    machine::Event e;
    uint64_t n = 0;
    // The limit of 100,000 frames turns a run that does not end into a failed comparison instead
    // of an endless test.
    while (!machine::quit_requested() && n < 100'000) {
      m->wait_until(m->now_us() + c.frame_us);
      while (m->poll_event(e)) {
      }
      frame(*m);
      ++n;
    }
    EXPECT_EQ(n, c.frames) << c.script;
  }
}

TEST_F(SimMachineTest, FrameDelayAdvancesTheClockAndTheAudio) {
  sim::SimSetup setup;
  setup.frame_delay_us = 100'000;
  auto m = make(std::move(setup));
  BlockSink sink(*m);
  sink.queued = 0;
  std::string error;
  ASSERT_TRUE(m->open_capture(&sink, error));
  frame(*m);
  // The delay passes inside frame_done() without any wait by the test, and audio keeps up: 0.1 s *
  // 22050 = 2205 samples.
  EXPECT_EQ(m->now_us(), 100'000u);
  EXPECT_EQ(sink.mic_samples.size(), 2205u);
}

TEST_F(SimMachineTest, AStalledRunEndsWhenNoTimedEventIsLeft) {
  auto m = make();
  // No frame is ever reported here. The loop covers at most 40 virtual seconds, so a
  // stall_limit_us above that would need more rounds.
  for (int i = 0; i < 40 && !machine::quit_requested(); ++i) m->wait_until(m->now_us() + 1'000'000);
  EXPECT_TRUE(machine::quit_requested());
  EXPECT_EQ(m->now_us(), sim::stall_limit_us);
}

}  // namespace

namespace {

// A live view that is never closed and gives no input.
class StillView : public common::LiveView {
 public:
  void show(const machine::FrameView&) override {}
  uint64_t refresh_interval_us() override { return 20000; }
  bool poll(machine::Event&) override { return false; }
  void wait_input(uint64_t) override {}
  bool closed() override { return false; }
};

TEST(SimMachinePrompt, OnlyAWindowedRunShowsTheKeyWaitPrompt) {
  sim::SimMachine headless{sim::SimSetup{}};
  EXPECT_TRUE(headless.wait_prompt().empty()) << "shots keep the PC's own screen";
  StillView view;
  sim::SimSetup setup;
  // The setup takes a bare pointer. The view is declared before the machine and so outlives it.
  setup.view = &view;
  sim::SimMachine windowed{std::move(setup)};
  EXPECT_EQ(windowed.wait_prompt(), machine::key_wait_prompt);
}

}  // namespace
