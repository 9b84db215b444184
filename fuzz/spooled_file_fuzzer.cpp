// libFuzzer target for the pipe spooler: any bytes through a pipe are kept
// whole up to the limit (and then read as a sound file), or refused with one
// line beyond it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machines/sources/sound_file.h"
#include "machines/sim/spooled_file.h"

namespace {

constexpr uint64_t limit = 32768;  // half the longest input: both outcomes are reached
constexpr size_t rendered = 16384;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  // The whole input fits in the pipe: no writer thread is needed.
  if (fcntl(fds[1], F_SETPIPE_SZ, 1 << 17) < 0 && size > 65536) std::abort();
  if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fds[1]);
  const std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
  std::string error;
  auto spooled = sim::spool(name, "in", limit, std::filesystem::temp_directory_path(), error);
  close(fds[0]);
  if (!spooled) {
    if (size <= limit || error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (size > limit || slurp(spooled->path()) != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  auto source = sources::open_sound_file(spooled->path(), "in", error);
  if (!source) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  static int16_t block[4096];
  for (size_t first = 0; first < rendered; first += std::size(block))
    source->render(first, block, std::size(block));
  return 0;
}
