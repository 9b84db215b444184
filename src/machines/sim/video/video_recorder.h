// Writes a run into a video file: each processed frame at the time of the
// block it shows, and the sound track in step with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machines/sim/recorder.h"
#include "machines/sim/video/progress.h"
#include "machines/sim/video/video_plan.h"
#include "machines/sources/decoder.h"
#include "machines/video/writer.h"

namespace sim {

// Fed samples held back for the frame that shows them, at most. While no frame
// comes (a pause), older ones go on into the file so memory stays bounded.
constexpr std::size_t max_held_samples = 5 * 22050;

class VideoRecorder : public FrameRecorder {
 public:
  // Creates the file; nullptr with a one-line reason.
  static std::unique_ptr<VideoRecorder> open(const VideoPlan& plan, std::string& error);
  // Over a writer already open, with the fed sound as the track (tests).
  static std::unique_ptr<VideoRecorder> over(const VideoPlan& plan, std::unique_ptr<video::Writer> writer);
  ~VideoRecorder() override;

  void frame(const machine::FrameReport& report, const machine::FrameView& view, uint64_t block) override;
  void fed(const int16_t* mic, const int16_t* aux, std::size_t n) override;

  // Sound up to the end of the last frame, then the file completed. False
  // with a one-line reason when anything could not be written.
  bool finish(std::string& error);
  // The run will not happen: nothing is written, what was there stays.
  void abandon();

 private:
  VideoRecorder(const VideoPlan& plan, std::unique_ptr<video::Writer> writer,
                std::unique_ptr<sources::Decoder> sound);
  void sound_until(uint64_t block_end);
  bool native_rate() const;
  void frames_until(uint64_t block_end);  // at another rate: the held frame until then
  void hold(const machine::FrameView& view);
  void file_sound_until(uint64_t frame_end);
  void fed_sound_until(uint64_t sample_end);
  void send_fed(std::size_t n);
  void fail(const std::string& error);

  VideoPlan plan_;
  std::unique_ptr<video::Writer> writer_;
  std::unique_ptr<sources::Decoder> sound_;  // the original sound file, or null
  ProgressLine progress_;
  std::string error_;
  uint64_t frames_ = 0;
  uint64_t end_block_ = 0;  // blocks covered by the frames so far
  std::vector<float> fed_;  // fed samples not yet in the file
  uint64_t fed_sent_ = 0;   // from the clip's start
  uint64_t fed_seen_ = 0;   // from capture start
  uint64_t file_sent_ = 0;
  bool file_ended_ = false;
  std::vector<float> buffer_;
  std::vector<uint8_t> held_pixels_;  // at another rate: the frame being shown
  std::optional<machine::FrameView> held_;
  uint64_t next_slot_ = 0;
};

}  // namespace sim
