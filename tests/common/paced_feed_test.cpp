// The paced feed: samples due by the clock, cut at block ends, block ends
// rounded up, catch-up capped.
#include "machines/common/paced_feed.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PacedFeed, HandsOutWhatIsDueInChunksCutAtTheBlockEnd) {
  struct {
    uint64_t now_us;
    std::size_t block_left;
    std::size_t want;
  } steps[] = {
      {0, 512, 0},          // nothing due at the start
      {45, 512, 0},         // 0.99 of a sample
      {46, 512, 1},         // one sample's time
      {23'220, 512, 511},   // 512 due by the block's end
      {23'220, 0, 0},       // nothing more is due yet
      {100'000, 0, 512},    // no block queued: chunks of max_chunk
      {100'000, 300, 300},  // a block: cut at its end
  };
  common::PacedFeed feed(512, 1'000'000);
  feed.start(0);
  for (const auto& s : steps) {
    std::size_t n = feed.next(s.now_us, s.block_left);
    EXPECT_EQ(n, s.want) << "at " << s.now_us << " us with " << s.block_left << " left";
    feed.sent(n);
  }
  EXPECT_EQ(feed.position(), 1u + 511 + 512 + 300);
}

TEST(PacedFeed, BlockEndsRoundUpSoTheBlockIsCompleteThen) {
  common::PacedFeed feed;
  feed.start(1'000);
  EXPECT_EQ(feed.block_end_us(0), UINT64_MAX);
  for (std::size_t left : {1u, 512u, 1024u, 22050u}) {
    uint64_t end = feed.block_end_us(left);
    EXPECT_GE(feed.due(end), left) << left;
    EXPECT_LT(feed.due(end - 1), left) << left;
  }
}

TEST(PacedFeed, FallingBehindSkipsAheadToTheCap) {
  common::PacedFeed feed(512, 11'025);
  feed.start(0);
  EXPECT_EQ(feed.next(10'000'000, 0), 512u);  // 10 s due: the oldest 9.5 s skipped
  EXPECT_EQ(feed.position(), 220'500u - 11'025u);
  common::PacedFeed exact(512, UINT64_MAX);  // a virtual clock: every sample
  exact.start(0);
  EXPECT_EQ(exact.next(10'000'000, 0), 512u);
  EXPECT_EQ(exact.position(), 0u);
}

}  // namespace
