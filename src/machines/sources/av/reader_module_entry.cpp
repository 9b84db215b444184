// The table tormeld's programs load from the sound-reader module.
#include "machines/sources/av/av_decoder.h"
#include "machines/sources/reader_module.h"

namespace {
constexpr sources::ReaderModule module = {sources::reader_module_version, sources::open_av_decoder};
}

extern "C" __attribute__((visibility("default"))) const sources::ReaderModule* tormeld_sound_reader_module() {
  return &module;
}
