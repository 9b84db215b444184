// Something that keeps every processed frame with the sound it shows, such
// as a video file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace sim {

constexpr uint64_t block_samples = 512;

class FrameRecorder {
 public:
  virtual ~FrameRecorder() = default;
  // A processed frame. `block` is the capture block that had just completed
  // when the frame began (block k holds samples 512k to 512k + 511); it
  // increases from frame to frame.
  virtual void frame(const machine::FrameReport& report, const machine::FrameView& view, uint64_t block) = 0;
  // Samples fed to the card since capture opened, in order: the microphone
  // and the aux line (its left and right alike).
  virtual void fed(const int16_t* mic, const int16_t* aux, std::size_t n) = 0;
};

}  // namespace sim
