// Sound files as a source: any format libsndfile reads, mixed to mono and
// resampled to 22050 Hz. A 22050 Hz mono 16-bit file is read unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machines/sim/audio_source.h"

namespace sim {

// The whole file as 22050 Hz mono samples; false with a one-line reason.
bool read_sound_file(const std::string& path, std::vector<int16_t>& samples, std::string& error);

// Recorded samples, then silence (or from the start again when looping).
std::unique_ptr<AudioSource> make_recording(std::vector<int16_t> samples, bool looping);

}  // namespace sim
