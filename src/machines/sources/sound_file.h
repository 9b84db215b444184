// Sound files as a source: any format a reader takes (see decoder.h), mixed to mono and
// resampled to 22050 Hz block by block, so memory stays small whatever the
// file's length or the length its header claims. A 22050 Hz mono 16-bit file
// is read unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machines/sources/audio_source.h"
#include "machines/sources/decoder.h"

namespace sources {

// The file as a source: its samples, then silence. The file is opened and its
// first block decoded here; nullptr with a one-line reason when that fails.
std::unique_ptr<AudioSource> open_sound_file(const std::string& path, std::string& error);
// The same, with messages naming the file `shown` (e.g. the name given for a
// spooled copy).
std::unique_ptr<AudioSource> open_sound_file(const std::string& path, const std::string& shown,
                                             std::string& error);
// The same over a decoder already open (tests and fuzzing pick the reader).
std::unique_ptr<AudioSource> open_sound_file(std::unique_ptr<Decoder> decoder, const std::string& shown,
                                             std::string& error);

// The whole file as 22050 Hz mono samples; false with a one-line reason.
bool read_sound_file(const std::string& path, std::vector<int16_t>& samples, std::string& error);

// Recorded samples, then silence (or from the start again when looping).
std::unique_ptr<AudioSource> make_recording(std::vector<int16_t> samples, bool looping);

// A fraction of full scale as read from a file (scaled by 32768, saturated);
// NaN and infinities read as 0.
int16_t file_sample(float value);

}  // namespace sources
