// libFuzzer target for the sound-file readers: any bytes, read as a file by
// libsndfile (sound_file_fuzzer) or by FFmpeg's reader (av_sound_file_fuzzer,
// built with FUZZ_AV_READER), must open or be refused with one line, and an
// opened file must stream (mixed, resampled, converted) without a fault
// whatever its header says.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "machines/sources/sound_file.h"
#ifdef FUZZ_AV_READER
#include "machines/sources/av/av_decoder.h"
#endif

namespace {

constexpr size_t rendered = 65536;  // samples read from each file at most

int memory_file() {
  static const int fd = memfd_create("sound", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memory_file();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string error;
#ifdef FUZZ_AV_READER
  bool recognised = false;
  std::unique_ptr<sources::Decoder> decoder(sources::open_av_decoder(path, error, recognised));
  auto source = decoder ? sources::open_sound_file(std::move(decoder), path, error) : nullptr;
#else
  auto source = sources::open_sound_file(path, error);
#endif
  if (!source) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  static int16_t block[4096];
  for (size_t first = 0; first < rendered; first += std::size(block))
    source->render(first, block, std::size(block));
  source->render(100, block, 16);  // back to the start
  return 0;
}
