// Sound files through libavformat and libavcodec: MP3, AAC (.m4a, .aac),
// Opus, Vorbis and the sound track of a video file. The decoder's start
// padding is dropped as the file's own information says, so that the first
// frame read is the first one heard.
#pragma once

#include <string>

#include "machines/sources/decoder.h"

namespace sources {

// The sources::ExtraReader of the sound-reader module.
Decoder* open_av_decoder(const std::string& path, std::string& error, bool& recognised);

}  // namespace sources
