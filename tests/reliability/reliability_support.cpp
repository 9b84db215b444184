/*
 * Gives the reliability tests their input and reads back what a run leaves behind. Sound input is
 * made by computing samples as a sine and writing them, or any others, as a 16-bit PCM WAV file
 * through two small little-endian writers. Logs and traces are split into lines and then searched
 * by how a line begins, with the index returned so that tests can compare the order of events. A
 * settings file is judged against the default settings, which supply the expected keys and their
 * order.
 */
#include "reliability/reliability_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace reliability {

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the byte order of the host, as WAV files require.
void put16(std::ofstream& out, uint16_t v) {
  const char bytes[2] = {char(v & 0xff), char(v >> 8)};
  out.write(bytes, 2);
}

// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void put32(std::ofstream& out, uint32_t v) {
  put16(out, uint16_t(v & 0xffff));
  put16(out, uint16_t(v >> 16));
}

}  // namespace

std::vector<std::string> file_lines(const fs::path& file) {
  return testing_support::lines_of(testing_support::slurp(file));
}

// Searching backwards from position 0 can match only at the start of a line. A negative start
// counts as 0, and one past the end finds nothing and gives -1.
long line_starting(const std::vector<std::string>& lines, const std::string& prefix, long from) {
  for (size_t i = size_t(std::max(from, 0L)); i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return long(i);
  return -1;
}

void write_wav(const fs::path& file, int rate, int channels, const std::vector<int16_t>& samples) {
  std::ofstream out(file, std::ios::binary);
  const auto data_bytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4);
  // The size leaves out the first eight bytes of the file: 100 samples are 200 data bytes, so 236
  // is written here and the file is 244 bytes long.
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, uint16_t(channels));
  put32(out, uint32_t(rate));
  put32(out, uint32_t(rate * channels * 2));
  put16(out, uint16_t(channels * 2));
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  // The samples are written in the order given, so with two channels the caller must already have
  // interleaved them.
  for (int16_t s : samples) put16(out, uint16_t(s));
}

std::vector<int16_t> sine(int n, double hz, int rate, double amp) {
  std::vector<int16_t> samples(size_t(std::max(n, 0)));
  // An amp of 1 peaks at 32767, the largest 16-bit sample. A count of zero or less gives no
  // samples.
  for (int i = 0; i < n; ++i)
    samples[size_t(i)] = int16_t(std::lround(amp * 32767 * std::sin(2 * std::numbers::pi * hz * i / rate)));
  return samples;
}

// Only the values may differ from the default settings: the keys, their order and their number
// must be the same. The final newline is required, so a file cut off in its last line is refused.
bool valid_settings_file(const std::string& text) {
  const std::vector<std::string> lines = testing_support::lines_of(text);
  const std::vector<std::string> expected = testing_support::lines_of(testing_support::default_settings());
  if (lines.size() != expected.size() || text.empty() || text.back() != '\n') return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string key = expected[i].substr(0, expected[i].find(':') + 1) + " ";
    if (lines[i].rfind(key, 0) != 0) return false;
    std::string value = lines[i].substr(key.size());
    // One minus sign is allowed and must be followed by digits, so "-" alone is refused along with
    // an empty value.
    if (!value.empty() && value.front() == '-') value.erase(0, 1);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  return true;
}

}  // namespace reliability
