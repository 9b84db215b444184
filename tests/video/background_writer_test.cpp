// The encoding thread keeps the order of frames and sound and hands failures back.
#include "machines/video/background_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the real encoder and writes every call it gets into the caller's log, which must
// outlive it. Call number fail_at fails; 0 never matches, since the log already holds a line when
// it is compared.
class Recording : public video::Writer {
 public:
  Recording(std::vector<std::string>& log, int fail_at) : log_(log), fail_at_(fail_at) {}
  bool add_frame(const machine::FrameView& frame, int64_t slot, std::string& error) override {
    return note("frame " + std::to_string(slot) + " " + std::to_string(frame.pixels[5]), error);
  }
  bool add_audio(const float* samples, std::size_t frames, std::string& error) override {
    // Samples are interleaved stereo, so the last one of 2 frames is samples[3], the one the test
    // changes.
    return note("audio " + std::to_string(frames) + " " + std::to_string(samples[2 * frames - 1]), error);
  }
  bool finish(std::string& error) override { return note("finish", error); }

 private:
  bool note(const std::string& what, std::string& error) {
    log_.push_back(what);
    // Equality, not "at least": calls after the failing one would succeed and add lines, which is
    // how the failure test would notice them.
    if (static_cast<int>(log_.size()) != fail_at_) return true;
    error = "disk full";
    return false;
  }
  std::vector<std::string>& log_;
  int fail_at_;
};

TEST(BackgroundWriter, CallsArriveInOrderWithTheirOwnCopies) {
  std::vector<std::string> log;
  auto writer = video::in_background(std::make_unique<Recording>(log, 0), 2);
  std::vector<uint8_t> pixels(640 * 480);
  std::vector<float> samples = {0, 0, 0, 0.5f};
  machine::FrameView view;
  view.pixels = pixels.data();
  std::string error;
  for (int k = 0; k < 30; ++k) {
    pixels[5] = static_cast<uint8_t>(k);  // changed at once: the writer must have copied
    ASSERT_TRUE(writer->add_frame(view, k, error));
    samples[3] = static_cast<float>(k);
    ASSERT_TRUE(writer->add_audio(samples.data(), 2, error));
  }
  ASSERT_TRUE(writer->finish(error)) << error;
  // 30 frames, 30 pieces of sound and one finish. The log is read without a lock, so finish may
  // return only when the thread is done with it.
  ASSERT_EQ(log.size(), 61u);
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(log[2 * k], "frame " + std::to_string(k) + " " + std::to_string(k));
    EXPECT_EQ(log[2 * k + 1], "audio 2 " + std::to_string(static_cast<float>(k)));
  }
  EXPECT_EQ(log.back(), "finish");
}

// A failure while many calls wait ends neither in a hang nor in success.
TEST(BackgroundWriter, AFailureComesBackAndStopsTheRest) {
  std::vector<std::string> log;
  auto writer = video::in_background(std::make_unique<Recording>(log, 3), 1);
  std::vector<uint8_t> pixels(640 * 480);
  machine::FrameView view;
  view.pixels = pixels.data();
  std::string error;
  bool refused = false;
  // The failure happens on the other thread, so any later call may be the first refused, or none
  // at all; finish has to report it either way.
  for (int k = 0; k < 200 && !refused; ++k) refused = !writer->add_frame(view, k, error);
  std::string last;
  EXPECT_FALSE(writer->finish(last));
  EXPECT_EQ(last, "disk full");
  if (refused) {
    EXPECT_EQ(error, "disk full");
  }
  EXPECT_EQ(log.size(), 3u) << "nothing is written after the failure, finish included";
}

}  // namespace
