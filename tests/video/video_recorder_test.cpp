// The recorder's sound track from the fed samples: in step with the frames,
// and held in bounded memory however long no frame comes.
#include "machines/sim/video/video_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t block = sim::block_samples;

// Checks that the samples arrive in order: the fed sample k is k % 1000.
class Track : public video::Writer {
 public:
  explicit Track(uint64_t& received) : received_(received) {}
  bool add_frame(const machine::FrameView&, int64_t, std::string&) override { return true; }
  bool add_audio(const float* samples, std::size_t frames, std::string& error) override {
    for (std::size_t i = 0; i < frames; ++i, ++received_) {
      if (samples[i] == static_cast<float>(received_ % 1000) / 32768.0f) continue;
      error = "sample " + std::to_string(received_) + " out of order";
      return false;
    }
    return true;
  }
  bool finish(std::string&) override { return true; }

 private:
  uint64_t& received_;
};

class FedTrack : public ::testing::Test {
 protected:
  FedTrack() {
    plan_.settings.audio = {22050, 1, 16};
    plan_.audio = sim::VideoAudio::original;  // the microphone alone
    recorder_ = sim::VideoRecorder::over(plan_, std::make_unique<Track>(received_));
    view_.pixels = pixels_.data();
  }

  // n more samples, in the sim machine's chunks.
  void feed(uint64_t n) {
    std::vector<int16_t> mic(4096), aux(4096, 7);
    while (n > 0) {
      std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(n, mic.size()));
      for (std::size_t i = 0; i < step; ++i) mic[i] = static_cast<int16_t>((fed_ + i) % 1000);
      recorder_->fed(mic.data(), aux.data(), step);
      fed_ += step;
      n -= step;
      ASSERT_LE(fed_ - received_, sim::max_held_samples + mic.size()) << "held at " << fed_;
    }
  }
  void frame(uint64_t b) { recorder_->frame({}, view_, b); }

  sim::VideoPlan plan_;
  uint64_t received_ = 0;
  uint64_t fed_ = 0;
  std::unique_ptr<sim::VideoRecorder> recorder_;
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(640 * 480);
  machine::FrameView view_;
};

// Ten paused minutes: the track goes on as the samples come, and the frame
// after the pause still has exactly the sound up to its block's end.
TEST_F(FedTrack, ALongPauseIsHeldInBoundedMemoryAndStaysInStep) {
  feed(3 * block);
  frame(2);
  EXPECT_EQ(received_, 3 * block);
  feed(10 * 60 * 22050);
  uint64_t shown = fed_ / block - 1;
  frame(shown);
  EXPECT_GE(received_, (shown + 1) * block);
  EXPECT_LE(received_, fed_);
  feed(block);
  frame(shown + 1);
  std::string error;
  ASSERT_TRUE(recorder_->finish(error)) << error;
  EXPECT_EQ(received_, (shown + 2) * block);
}

// A run that ends during a short pause ends its track with its last frame, as
// the frames-only rule has it.
TEST_F(FedTrack, AShortPauseAtTheEndIsNotInTheTrack) {
  feed(2 * block);
  frame(1);
  feed(2 * 22050);
  std::string error;
  ASSERT_TRUE(recorder_->finish(error)) << error;
  EXPECT_EQ(received_, 2 * block);
}

}  // namespace
