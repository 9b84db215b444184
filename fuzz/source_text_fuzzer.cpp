// libFuzzer target for the generator texts of --mic and --aux (tone:, square:,
// sweep:, noise:, silence): any text must make a source or be refused with one
// printable line, and a source must render without undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machines/sources/audio_source.h"

namespace {

// Texts that are not generators name sound files; those are another target's.
bool names_a_generator(const std::string& text) {
  const std::string kind = text.substr(0, text.find(':'));
  return kind == "tone" || kind == "square" || kind == "sweep" || kind == "noise" || kind == "silence";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!names_a_generator(text)) return 0;
  std::string error;
  auto source = sources::make_source(text, error);
  if (!source) {
    if (error.empty() || error.size() > 500) std::abort();
    for (char c : error)
      if (c < ' ' || c > '~') std::abort();
    return 0;
  }
  int16_t block[512];
  for (uint64_t first : {uint64_t{0}, uint64_t{22050} * 3599, uint64_t{1} << 40, uint64_t{512}})
    source->render(first, block, 512);
  return 0;
}
