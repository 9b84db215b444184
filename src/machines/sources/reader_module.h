// The sound-reader module: FFmpeg's reader, in a library of its own that is
// loaded only when a file needs it, so that other runs load no FFmpeg library.
#pragma once

#include <string>

#include "machines/sources/decoder.h"

namespace sources {

struct ReaderModule {
  int version;  // reader_module_version
  ExtraReader open;
};

constexpr int reader_module_version = 1;
constexpr const char* reader_module_entry = "tormeld_sound_reader_module";
constexpr const char* reader_module_file = "tormeld-sound-reader.so";

// The module's reader, loaded on first use from beside the program (a build
// folder) or from the installed folder; nullptr when the build has none or it
// cannot be loaded (`why` says which).
ExtraReader load_reader_module(std::string& why);

}  // namespace sources
