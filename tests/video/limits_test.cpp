// x264's memory is bounded by the picture's size, whatever the threads asked for.
#include <gtest/gtest.h>

#include "machines/video/formats.h"

namespace {

struct Size {
  video::Placement placement;
  int threads, lookahead, refs;
};

TEST(X264Limits, BigPicturesGetFewerThreadsAShorterLookaheadAndTheLevelsReferences) {
  const Size cases[] = {
      {*video::fitted(7680, 4320), 3, 10, 5},
      {video::scaled(8), 5, 18, 9},
      {*video::fitted(3840, 2160), 11, 43, 21},
  };
  for (const Size& c : cases) {
    video::X264Limits most = video::x264_limits(c.placement);
    EXPECT_EQ(most.threads, c.threads) << c.placement.width;
    EXPECT_EQ(most.lookahead, c.lookahead) << c.placement.width;
    EXPECT_EQ(most.refs, c.refs) << c.placement.width;
  }
  // Up to 1920x1080 nothing any preset or --video-threads asks for is cut.
  video::X264Limits hd = video::x264_limits(*video::fitted(1920, 1080));
  EXPECT_GE(hd.threads, 44);
  EXPECT_GE(video::x264_limits(video::scaled(2)).threads, 64);
}

// A preset is only ever cut down, never given more than it has.
TEST(X264Limits, PresetsAreCutToTheLimitsOnly) {
  const video::Placement uhd8 = *video::fitted(7680, 4320), hd = *video::fitted(1920, 1080);
  EXPECT_EQ(video::x264_params("superfast", uhd8), "");
  EXPECT_EQ(video::x264_params("ultrafast", uhd8), "");
  EXPECT_EQ(video::x264_params("medium", uhd8), "rc-lookahead=10");
  EXPECT_EQ(video::x264_params("veryslow", uhd8), "rc-lookahead=10:ref=5");
  EXPECT_EQ(video::x264_params("veryslow", hd), "");
  // The animation tune doubles a preset's reference frames (beyond one).
  EXPECT_EQ(video::x264_params("medium", uhd8, "animation"), "rc-lookahead=10:ref=5");
  EXPECT_EQ(video::x264_params("superfast", uhd8, "animation"), "");
}

}  // namespace
