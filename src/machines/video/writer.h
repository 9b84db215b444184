// A video file of the screen's frames and a sound track, written with
// libavformat and libavcodec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "machines/video/formats.h"
#include "machines/video/layout.h"

namespace video {

// The picture rate is one frame per capture block: 22050 / 512 frames a second.
constexpr int block_samples = 512;
constexpr int block_rate = 22050;

struct AudioInput {
  int rate = 0;      // samples a second
  int channels = 0;  // 0: no sound track
  int bits = 16;     // of the source, for a lossless track: 16 or 24
};

struct Settings {
  Container container = Container::mp4;
  Placement placement = scaled(2);
  bool full_chroma = false;                             // 4:4:4 instead of 4:2:0 (.mp4, .webm)
  int rate_num = block_rate, rate_den = block_samples;  // frames a second, as a fraction
  int quality = -1;                                     // constant rate factor; -1 = the container's default
  std::string preset;                                   // empty = the container's default
  int threads = 0;                                      // encoder threads; 0 = as many as the encoder likes
  AudioInput audio;
};

class Writer {
 public:
  // Starts the file under a temporary name (see OutputFile); nullptr with a
  // one-line reason. The video takes its name when finish() succeeds; a
  // Writer dropped before that leaves what was at the path as it was.
  static std::unique_ptr<Writer> open(const std::string& path, const Settings& settings, std::string& error);
  virtual ~Writer() = default;

  // The frame shown from slot * rate_den / rate_num s on; slots increase.
  virtual bool add_frame(const machine::FrameView& frame, int64_t slot, std::string& error) = 0;
  // Interleaved samples at the input's rate and channel count, in order from 0 s.
  virtual bool add_audio(const float* samples, std::size_t frames, std::string& error) = 0;
  // Flushes the encoders, completes the file and gives it its name.
  virtual bool finish(std::string& error) = 0;
};

}  // namespace video
