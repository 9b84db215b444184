// The picture and sound streams of a video file: each an encoder with what
// turns our input into the encoder's frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machines/video/av_common.h"
#include "machines/video/planes.h"
#include "machines/video/writer.h"

namespace video {

class PictureStream {
 public:
  // The encoder opened and its stream added to the file; nullptr with a reason.
  static std::unique_ptr<PictureStream> create(AVFormatContext* file, const Settings& settings,
                                               std::string& error);
  bool add(const machine::FrameView& frame, int64_t slot, std::string& error);
  bool flush(std::string& error) { return out_.encode(nullptr, error); }

 private:
  PictureStream(EncodedStream out, Frame frame, PlaneWriter planes)
      : out_(std::move(out)), frame_(std::move(frame)), planes_(std::move(planes)) {}
  EncodedStream out_;
  Frame frame_;
  PlaneWriter planes_;
  bool centiseconds_ = false;  // GIF: slots stamped in centiseconds
  AVRational rate_ = {0, 1};   // frames a second
  int64_t last_pts_ = -1;
};

class SoundStream {
 public:
  static std::unique_ptr<SoundStream> create(AVFormatContext* file, const Settings& settings,
                                             std::string& error);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;
  bool add(const float* samples, std::size_t frames, std::string& error);
  // Drains the resampler, sends the last partial frame and flushes the encoder.
  bool flush(std::string& error);

 private:
  SoundStream(EncodedStream out, Resampler resampler, SampleFifo fifo, int in_channels, int frame_size,
              int64_t first_pts);
  bool push_converted(const float* samples, int frames, std::string& error);
  bool send(int samples, std::string& error);

  EncodedStream out_;
  Resampler resampler_;
  SampleFifo fifo_;
  int in_channels_;
  int frame_size_;
  int64_t next_pts_;
  Frame frame_;
  std::vector<uint8_t*> converted_;  // one buffer (interleaved) or one per channel (planar)
  int converted_capacity_ = 0;
};

}  // namespace video
