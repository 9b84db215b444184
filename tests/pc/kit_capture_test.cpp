/*
 * Exercises block capture with the test playing the sound card: it delivers samples into the
 * machine's sink and checks which block they land in. The calls have an order: open, then record
 * the first block, then queue more. Samples fill the queued blocks in turn, wait in a ring when no
 * block is free, and are dropped and counted once the ring is full. A filled block is reported
 * through a callback, during a delivery. Kit state, log sink and completion list are shared by the
 * whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pc/pclog.h"
#include "pc/soundkit.h"
#include "support/script_machine.h"

namespace {

// The kit takes block lengths in bytes while deliveries count samples. The two constants describe
// the same block, 512 samples of 2 bytes, and must change together.
constexpr long block_bytes = 1024;
constexpr std::size_t block_samples = 512;

struct Completion {
  void* block;
  long length;
};
// Kept outside the fixture because the callback is a plain function that receives only the block
// and its length. SetUp() clears it.
std::vector<Completion> completions;
void record_completion(void* block, long length) { completions.push_back({block, length}); }

class Kit : public testing::Test {
 protected:
  void SetUp() override {
    pc::kit::reset();
    completions.clear();
    // The sink captures this fixture, so TearDown() has to remove it before the log is destroyed.
    pc::set_log_sink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    // Runs while the scripted machine is still installed, since the fixture's members are
    // destroyed only after TearDown().
    pc::kit::reset();
    pc::set_log_sink(nullptr);
  }

  // RecordThisBlock() reports success with a nonzero value, the reverse of the other two calls. A
  // failed assertion here leaves only this helper, and the test goes on.
  void open_and_record(int16_t* first) {
    ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
    ASSERT_EQ(PCMState(22050, 0, 0, 16), 0);
    ASSERT_NE(RecordThisBlock(first, block_bytes, record_completion), 0);
  }

  // Delivers the next n samples of a ramp (aux silent) in one call.
  void deliver_ramp(std::size_t n) {
    // Aux carries two values, left and right, for each microphone sample, hence 2 * n.
    std::vector<int16_t> mic(n), aux(2 * n, 0);
    // The counter carries on from one call to the next, so a lost, repeated or swapped sample
    // shows up as a break in the ramp wherever the deliveries were split.
    for (int16_t& s : mic) s = next_sample++;
    // The sink pointer is null after a close, so this helper is only for use while the card is
    // open.
    m.sink->deliver(mic.data(), aux.data(), n);
  }

  static void expect_ramp(const int16_t* block, int16_t first, const char* what) {
    for (std::size_t i = 0; i < block_samples; ++i)
      ASSERT_EQ(block[i], static_cast<int16_t>(first + i)) << what << " sample " << i;
  }

  testing_support::InstalledMachine installed;
  // Refers into the member above and must stay declared after it.
  testing_support::ScriptMachine& m = installed.m;
  std::vector<std::string> log;
  int16_t next_sample = 0;
  std::array<std::array<int16_t, block_samples>, 4> blocks{};
};

TEST_F(Kit, BlocksFillInQueueOrderWithConsecutiveSamples) {
  open_and_record(blocks[0].data());
  ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
  ASSERT_EQ(QueueThisBlock(blocks[2].data(), block_bytes, record_completion), 0);
  // Uneven deliveries that straddle the block ends.
  for (std::size_t n : {100, 700, 37, 699}) deliver_ramp(n);

  // The deliveries add up to 100 + 700 + 37 + 699 = 1536, exactly three blocks. The second one
  // runs from sample 100 to 800 and crosses the end at 512; the last one crosses 1024.
  ASSERT_EQ(completions.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(completions[i].block, blocks[i].data());
    EXPECT_EQ(completions[i].length, block_bytes);
    expect_ramp(blocks[i].data(), static_cast<int16_t>(i * 512), "block");
  }
  EXPECT_GE(m.wakes.load(), 1);
  EXPECT_EQ(pc::kit::statistics().blocks_completed, 3u);
  EXPECT_EQ(pc::kit::statistics().samples_captured, 1536u);
}

TEST_F(Kit, SamplesBeforeRecordingAreDiscarded) {
  ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
  // The card is open but no block has been given, so these 300 samples neither reach the ring nor
  // count as captured.
  deliver_ramp(300);
  // A jump in the ramp makes any sample kept from before the recording visible in the block.
  next_sample = 1000;
  ASSERT_NE(RecordThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  deliver_ramp(block_samples);
  ASSERT_EQ(completions.size(), 1u);
  expect_ramp(blocks[0].data(), 1000, "first block");
  EXPECT_EQ(pc::kit::statistics().samples_captured, block_samples);
}

TEST_F(Kit, SamplesWhileNothingIsQueuedLandInTheNextBlock) {
  open_and_record(blocks[0].data());
  EXPECT_EQ(m.sink->samples_to_block_end(), block_samples);
  // The first 512 samples fill the block and the other 300 wait in the ring.
  deliver_ramp(block_samples + 300);
  ASSERT_EQ(completions.size(), 1u);
  // Zero means that no block is waiting to be filled.
  EXPECT_EQ(m.sink->samples_to_block_end(), 0u);

  ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
  // The waiting samples count towards the new block at once, which leaves 512 - 300 = 212 to
  // deliver.
  EXPECT_EQ(m.sink->samples_to_block_end(), block_samples - 300);
  deliver_ramp(block_samples - 300);
  ASSERT_EQ(completions.size(), 2u);
  expect_ramp(blocks[1].data(), 512, "second block");
  EXPECT_EQ(pc::kit::statistics().samples_dropped, 0u);
}

TEST_F(Kit, RingHoldingAWholeBlockStillNeedsADelivery) {
  open_and_record(blocks[0].data());
  // Leaves 600 samples in the ring, more than one whole block.
  deliver_ramp(block_samples + 600);
  ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
  EXPECT_EQ(completions.size(), 1u);  // callbacks only at interrupt time
  // The ring could already fill the block, yet the answer is 1 and not 0: completion is reported
  // from within a delivery, so at least one more sample has to arrive.
  EXPECT_EQ(m.sink->samples_to_block_end(), 1u);
  deliver_ramp(1);
  ASSERT_EQ(completions.size(), 2u);
  expect_ramp(blocks[1].data(), 512, "block from the ring");
  // The rest of the ring and the new sample go on, in order, into the next block.
  ASSERT_EQ(QueueThisBlock(blocks[2].data(), block_bytes, record_completion), 0);
  // The ring held 600 samples, gave 512 to the block and took in the new one: 600 - 512 + 1 = 89
  // already belong to this block.
  EXPECT_EQ(m.sink->samples_to_block_end(), block_samples - 89);
  deliver_ramp(block_samples - 89);
  ASSERT_EQ(completions.size(), 3u);
  expect_ramp(blocks[2].data(), 1024, "third block");
}

TEST_F(Kit, FullRingDropsNewSamplesAndCountsThem) {
  open_and_record(blocks[0].data());
  deliver_ramp(block_samples);                // block 0: 0..511
  deliver_ramp(pc::kit::ring_samples + 100);  // ring: 512..2559, 100 dropped
  EXPECT_EQ(pc::kit::statistics().samples_dropped, 100u);

  // The ring empties oldest first into the next blocks; then the samples that
  // arrive after the gap follow.
  std::vector<int16_t> received;
  // Five blocks hold 2560 samples, the 2048 from the ring plus 512 newer ones. The first four
  // rounds need one new sample each and the last needs 512 - 4 = 508. One buffer is enough because
  // it is copied out before it is queued again.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
    deliver_ramp(m.sink->samples_to_block_end());
    received.insert(received.end(), blocks[1].begin(), blocks[1].end());
  }
  ASSERT_EQ(received.size(), 5 * block_samples);
  for (std::size_t i = 0; i < pc::kit::ring_samples; ++i)
    ASSERT_EQ(received[i], static_cast<int16_t>(512 + i)) << i;
  // The ring ended at 2559 and the samples 2560..2659 were dropped, so the next value is 512 +
  // 2048 + 100 = 2660.
  EXPECT_EQ(received[pc::kit::ring_samples], static_cast<int16_t>(512 + pc::kit::ring_samples + 100));
  EXPECT_EQ(pc::kit::statistics().samples_dropped, 100u);
}

TEST_F(Kit, QueueHoldsThirtyTwoEntries) {
  open_and_record(blocks[0].data());
  // Starts at 1 because the block being recorded takes up an entry too.
  for (int i = 1; i < pc::kit::queue_entries; ++i)
    ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0) << "entry " << i;
  EXPECT_NE(QueueThisBlock(blocks[2].data(), block_bytes, record_completion), 0);
  // A refused queue call is logged, whereas a successful one leaves no line.
  EXPECT_EQ(log.back(), "kit queue 1024 -> 1");
  deliver_ramp(block_samples);  // one entry done: room again
  EXPECT_EQ(QueueThisBlock(blocks[2].data(), block_bytes, record_completion), 0);
}

TEST_F(Kit, QueueFailsWhenCaptureIsNotRunning) {
  // The three refusals cover a card that isn't open, one that is open but not recording, and one
  // closed after recording.
  EXPECT_NE(QueueThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
  EXPECT_NE(QueueThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  ASSERT_NE(RecordThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  ClosePCMBuffering();
  EXPECT_NE(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
}

TEST_F(Kit, RecordNeedsAnOpenCardAndABlock) {
  // Zero is the failure value here. Below, the card is open, so the refusals come from the
  // arguments: a null block, no length, and an odd length that can't hold whole 16-bit samples.
  EXPECT_EQ(RecordThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
  EXPECT_EQ(RecordThisBlock(nullptr, block_bytes, record_completion), 0);
  EXPECT_EQ(RecordThisBlock(blocks[0].data(), 0, record_completion), 0);
  EXPECT_EQ(RecordThisBlock(blocks[0].data(), 1023, record_completion), 0);
}

TEST_F(Kit, FailedOpenAndRepeatedCloseAreSafe) {
  m.capture_works = false;
  EXPECT_NE(OpenPCMBuffering(-1, -1, 4, 4), 0);
  EXPECT_EQ(pc::kit::last_error(), "no capture device");
  EXPECT_EQ(RecordThisBlock(blocks[0].data(), block_bytes, record_completion), 0);
  ClosePCMBuffering();
  ClosePCMBuffering();
  // A close without a successful open is not passed on to the machine. The same holds below for
  // the second of two closes, which leaves the count at 1.
  EXPECT_EQ(m.closes, 0);

  m.capture_works = true;
  ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
  // A successful open clears the error text of the failed one.
  EXPECT_EQ(pc::kit::last_error(), "");
  ClosePCMBuffering();
  ClosePCMBuffering();
  EXPECT_EQ(m.closes, 1);
  EXPECT_EQ(m.sink, nullptr);
}

TEST_F(Kit, CloseDropsTheQueue) {
  open_and_record(blocks[0].data());
  // Saved first because closing sets m.sink to null. The sink object itself must still accept a
  // late delivery after the close and ignore it.
  machine::AudioSink* sink = m.sink;
  ClosePCMBuffering();
  EXPECT_EQ(sink->samples_to_block_end(), 0u);
  std::vector<int16_t> mic(block_samples, 7), aux(2 * block_samples, 0);
  sink->deliver(mic.data(), aux.data(), block_samples);
  EXPECT_TRUE(completions.empty());
}

TEST_F(Kit, AcceptsOnlyTheOneFormat) {
  struct Case {
    long rate;
    int channels, compression, bits;
    bool accepted;
  };
  // Each rejected case differs from the accepted one in a single argument, so one ignored argument
  // is enough to fail the test. The card isn't open, and the format check doesn't need it to be.
  for (Case c : {Case{22050, 0, 0, 16, true}, Case{44100, 0, 0, 16, false}, Case{11025, 0, 0, 16, false},
                 Case{22050, 1, 0, 16, false}, Case{22050, 0, 1, 16, false}, Case{22050, 0, 0, 8, false}})
    EXPECT_EQ(PCMState(c.rate, c.channels, c.compression, c.bits) == 0, c.accepted)
        << c.rate << " " << c.channels << " " << c.compression << " " << c.bits;
}

TEST_F(Kit, LogsEveryCallButSuccessfulQueues) {
  open_and_record(blocks[0].data());
  ASSERT_EQ(QueueThisBlock(blocks[1].data(), block_bytes, record_completion), 0);
  ClosePCMBuffering();
  // The whole list is compared, so an extra line or a different order fails as well.
  EXPECT_EQ(log, (std::vector<std::string>{"kit open -1 -1 4 4 -> 0", "kit rate 22050 0 0 16 -> 0",
                                           "kit record 1024 -> 1", "kit close"}));
}

struct FaultCase {
  const char* name;
  pc::kit::Fault fault;
  const char* failing_line;
};

class KitFault : public Kit, public testing::WithParamInterface<FaultCase> {};

// The calls carry on after the failing one to show how far a fault reaches. A failed open still
// lets PCMState() succeed but stops the recording, while a failed rate call doesn't stop it.
TEST_P(KitFault, MakesThatCallFail) {
  pc::kit::inject_fault(GetParam().fault);
  int open = OpenPCMBuffering(-1, -1, 4, 4);
  int rate = PCMState(22050, 0, 0, 16);
  int record = RecordThisBlock(blocks[0].data(), block_bytes, record_completion);
  EXPECT_EQ(open != 0, GetParam().fault == pc::kit::Fault::open);
  EXPECT_EQ(rate != 0, GetParam().fault == pc::kit::Fault::rate);
  EXPECT_EQ(record == 0, GetParam().fault != pc::kit::Fault::rate);  // a failed open leaves nothing to record
  EXPECT_NE(std::find(log.begin(), log.end(), GetParam().failing_line), log.end());
}

INSTANTIATE_TEST_SUITE_P(Faults, KitFault,
                         testing::Values(FaultCase{"Open", pc::kit::Fault::open, "kit open -1 -1 4 4 -> 1"},
                                         FaultCase{"Rate", pc::kit::Fault::rate,
                                                   "kit rate 22050 0 0 16 -> 1"},
                                         FaultCase{"Record", pc::kit::Fault::record, "kit record 1024 -> 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kit, QueueFaultHitsOnlyTheNthQueue) {
  // The count covers QueueThisBlock() calls only. The block handed to RecordThisBlock() isn't
  // counted, so the third entry of the results is the one that fails, and later calls work again.
  pc::kit::inject_fault(pc::kit::Fault::queue, 3);
  open_and_record(blocks[0].data());
  std::vector<int> results;
  for (int i = 0; i < 5; ++i)
    results.push_back(QueueThisBlock(blocks[1].data(), block_bytes, record_completion));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(Kit, ResetReturnsToPowerOn) {
  pc::kit::inject_fault(pc::kit::Fault::open);
  EXPECT_NE(OpenPCMBuffering(-1, -1, 4, 4), 0);
  pc::kit::reset();
  // The assertions inside need a working open, so the failure set above must not carry over.
  open_and_record(blocks[0].data());
  deliver_ramp(block_samples);
  pc::kit::reset();
  // Resetting during a recording also closes the card, without a call to ClosePCMBuffering().
  EXPECT_EQ(m.sink, nullptr);
  EXPECT_EQ(pc::kit::statistics().samples_captured, 0u);
  EXPECT_EQ(pc::kit::statistics().blocks_completed, 0u);
}

// The program requeues from its main thread while the machine delivers on its
// audio thread; every block still holds consecutive samples.
std::atomic<int> blocks_done{0};
// Runs on the delivering thread while the main thread polls the counter, so the counter has to be
// atomic.
void count_block(void*, long) { blocks_done.fetch_add(1); }

TEST_F(Kit, StaysConsecutiveWithDeliveryOnAnotherThread) {
  blocks_done = 0;
  std::array<int16_t, block_samples> a{}, b{};
  ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
  ASSERT_NE(RecordThisBlock(a.data(), block_bytes, count_block), 0);
  machine::AudioSink* sink = m.sink;

  constexpr int total_blocks = 200;
  std::thread audio([sink] {
    std::vector<int16_t> mic(64), aux(128, 0);
    int16_t value = 0;
    // Delivery goes on until the 200th block is done, so the thread ends by itself. The values
    // pass the 16-bit range on the way and wrap, as the expected value does.
    while (blocks_done.load() < total_blocks) {
      for (int16_t& s : mic) s = value++;
      sink->deliver(mic.data(), aux.data(), mic.size());
      std::this_thread::yield();
    }
  });

  int16_t expected = 0;
  for (int i = 0; i < total_blocks; ++i) {
    // Even blocks use a and odd blocks use b. Block i + 1 is queued only after block i is done and
    // goes into the other buffer, so the delivering thread isn't writing to the one being read.
    std::array<int16_t, block_samples>& full = (i % 2 == 0) ? a : b;
    std::array<int16_t, block_samples>& next = (i % 2 == 0) ? b : a;
    while (blocks_done.load() <= i) std::this_thread::yield();
    std::array<int16_t, block_samples> copy = full;
    ASSERT_EQ(QueueThisBlock(next.data(), block_bytes, count_block), 0);
    // If this thread falls behind, the ring may overflow and leave a genuine gap. The ramp is
    // compared while nothing has been dropped; after that, the expected value just follows the
    // last sample received.
    if (pc::kit::statistics().samples_dropped == 0) {
      for (std::size_t k = 0; k < block_samples; ++k)
        ASSERT_EQ(copy[k], expected++) << "block " << i << " sample " << k;
    } else {
      expected = static_cast<int16_t>(copy[block_samples - 1] + 1);
    }
  }
  audio.join();
}

}  // namespace
