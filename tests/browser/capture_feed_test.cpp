#include "machines/browser/capture_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "pc/soundkit.h"
#include "support/script_machine.h"

namespace {

constexpr std::size_t block_samples = 512;
constexpr long block_bytes = 2 * block_samples;

int completed = 0;
void on_block(void*, long) { ++completed; }

// The program as the frame loop runs it: one block queued at a time, queued
// again at its next wait after the last one completed.
class Feeding : public testing::Test {
 protected:
  void SetUp() override {
    pc::kit::reset();
    completed = 0;
    ASSERT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
    ASSERT_EQ(PCMState(22050, 0, 0, 16), 0);
    ASSERT_NE(RecordThisBlock(block_.data(), block_bytes, on_block), 0);
  }
  void TearDown() override { pc::kit::reset(); }

  // One page message (aux: left, right pairs, or empty for silence); then
  // waits, one frame each, while blocks complete.
  void message(browser::CaptureFeed& feed, const std::vector<int16_t>& samples,
               const std::vector<int16_t>& aux = {}) {
    feed.add(samples.data(), aux.empty() ? nullptr : aux.data(), samples.size());
    for (int waits = 0; waits < 100; ++waits) {
      const int before = completed;
      feed.feed(m.sink);
      if (completed == before) return;
      blocks.push_back(block_);
      ASSERT_EQ(QueueThisBlock(block_.data(), block_bytes, on_block), 0);
    }
    FAIL() << "no end to the completed blocks";
  }

  testing_support::InstalledMachine installed;
  testing_support::ScriptMachine& m = installed.m;
  std::array<int16_t, block_samples> block_{};
  std::vector<std::array<int16_t, block_samples>> blocks;
};

class FeedingAtRates : public Feeding, public testing::WithParamInterface<double> {};

// Ten seconds of 512-sample messages at the capture rate give the blocks of
// ten seconds at 22050 Hz, none of the card's samples dropped.
TEST_P(FeedingAtRates, CompletesEveryBlockThatIsDue) {
  const double rate = GetParam();
  browser::CaptureFeed feed(rate);
  std::vector<int16_t> piece(512);
  std::size_t sent = 0;
  while (sent < static_cast<std::size_t>(10 * rate)) {
    for (std::size_t i = 0; i < piece.size(); ++i)
      piece[i] = static_cast<int16_t>(
          std::lround(8000 * std::sin(2 * std::numbers::pi * 1000 * double(sent + i) / rate)));
    message(feed, piece);
    sent += piece.size();
  }
  const double due = 10 * 22050.0 / block_samples;
  EXPECT_NEAR(completed, due, 2) << rate << " Hz";
  EXPECT_EQ(pc::kit::statistics().samples_dropped, 0u) << rate << " Hz";
  EXPECT_LT(feed.held(), block_samples + 64) << "samples held back beyond a block";
}

INSTANTIATE_TEST_SUITE_P(CaptureRates, FeedingAtRates,
                         testing::Values(8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0));

// At the machine's own rate the samples pass unchanged and in order, however
// the messages straddle the blocks.
TEST_F(Feeding, KeepsTheSamplesInOrderAtTheMachinesRate) {
  browser::CaptureFeed feed;
  int16_t next = 0;
  for (int k = 0; k < 40; ++k) {
    std::vector<int16_t> piece(k % 3 == 0 ? 700 : 300);
    for (int16_t& s : piece) s = next++;
    message(feed, piece);
  }
  ASSERT_GE(blocks.size(), 30u);
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t i = 0; i < block_samples; ++i)
      ASSERT_EQ(blocks[b][i], static_cast<int16_t>(b * block_samples + i)) << "block " << b;
}

// The aux frames reach the card with the microphone's samples they came
// with, at the machine's rate and through the conversion alike: a tone on the
// microphone alone and the same tone on both aux sides alone give the card
// the same blocks (the card mixes the sides at half each).
class AuxAtRates : public Feeding, public testing::WithParamInterface<double> {
 protected:
  std::vector<std::array<int16_t, block_samples>> run(double rate, bool on_aux) {
    pc::kit::reset();
    completed = 0;
    blocks.clear();
    EXPECT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
    EXPECT_EQ(PCMState(22050, 0, 0, 16), 0);
    EXPECT_NE(RecordThisBlock(block_.data(), block_bytes, on_block), 0);
    browser::CaptureFeed feed(rate);
    std::size_t sent = 0;
    for (int k = 0; k < 80; ++k) {
      const std::size_t n = k % 2 == 0 ? 700 : 333;
      std::vector<int16_t> tone(n), silent(n, 0), aux(2 * n, 0);
      for (std::size_t i = 0; i < n; ++i)
        tone[i] = static_cast<int16_t>(
            std::lround(6000 * std::sin(2 * std::numbers::pi * 700 * double(sent + i) / rate)));
      if (on_aux)
        for (std::size_t i = 0; i < n; ++i) aux[2 * i] = aux[2 * i + 1] = tone[i];
      message(feed, on_aux ? silent : tone, aux);
      sent += n;
    }
    return blocks;
  }
};

TEST_P(AuxAtRates, KeepsTheAuxInStepWithTheMicrophone) {
  const auto from_mic = run(GetParam(), false);
  const auto from_aux = run(GetParam(), true);
  ASSERT_GE(from_mic.size(), 30u);
  ASSERT_EQ(from_mic.size(), from_aux.size());
  for (std::size_t b = 0; b < from_mic.size(); ++b)
    for (std::size_t i = 0; i < block_samples; ++i)
      ASSERT_NEAR(from_aux[b][i], from_mic[b][i], 1) << "block " << b << " sample " << i;
  int16_t loudest = 0;
  for (int16_t v : from_aux.back()) loudest = std::max<int16_t>(loudest, v);
  EXPECT_GT(loudest, 5000) << "the aux tone did not reach the card";
}

INSTANTIATE_TEST_SUITE_P(CaptureRates, AuxAtRates, testing::Values(22050.0, 48000.0));

// With no block queued (the program busy elsewhere), the feed holds a bounded
// amount and passes the rest on, where the card keeps or drops it.
TEST_F(Feeding, HoldsLittleWhileNoBlockIsQueued) {
  browser::CaptureFeed feed(16000);
  std::vector<int16_t> piece(512, 100);
  for (int k = 0; k < 40; ++k) message(feed, piece);
  const int queued_last = completed;
  for (int k = 0; k < 200; ++k) {
    feed.add(piece.data(), piece.size());
    feed.feed(m.sink);  // the block queued last completes; none follows it
  }
  EXPECT_EQ(completed, queued_last + 1);
  EXPECT_LE(feed.held(), browser::CaptureFeed::hold_limit);
  EXPECT_GT(pc::kit::statistics().samples_dropped, 0u) << "the card's ring took the rest";
}

}  // namespace
