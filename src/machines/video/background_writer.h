// A Writer that encodes on a thread of its own, so that the run goes on
// while frames are being converted and encoded.
#pragma once

#include <memory>

#include "machines/video/writer.h"

namespace video {

// Calls reach `inner` in order on one worker thread; a few frames may wait.
// A failure comes back from a later call or from finish(). `channels` is the
// sound's channel count (the samples of add_audio are copied).
std::unique_ptr<Writer> in_background(std::unique_ptr<Writer> inner, int channels);

}  // namespace video
