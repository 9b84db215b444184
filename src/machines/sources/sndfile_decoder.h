// The libsndfile reader behind open_decoder.
#pragma once

#include <memory>
#include <string>

#include "machines/sources/decoder.h"

namespace sources {

// nullptr with libsndfile's reason. `lossy` is set for a compressed format
// (MPEG audio, Ogg) that another reader may decode better.
std::unique_ptr<Decoder> open_sndfile(const std::string& path, std::string& error, bool& lossy);

}  // namespace sources
