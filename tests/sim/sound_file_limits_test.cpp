// Sound files whose headers lie or whose samples are not numbers: memory stays
// bounded and every sample is a number.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "machines/sources/audio_source.h"
#include "machines/sources/sound_file.h"
#include "support/sim_run.h"

namespace {

using testing_support::ScratchDir;

std::vector<int16_t> render(sources::AudioSource& source, std::size_t n, uint64_t first = 0) {
  std::vector<int16_t> out(n);
  source.render(first, out.data(), n);
  return out;
}

// A sawtooth that climbs from -16000 to 15984 in steps of 16 and starts again every 2000 samples,
// so it stays within 16 bits and a shifted read shows up as a mismatch.
std::vector<int16_t> ramp(std::size_t n) {
  std::vector<int16_t> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<int16_t>(k % 2000 * 16 - 16000);
  return v;
}

// FLAC is lossless, so a reader at the file's own rate must return exactly these samples. A failed
// ASSERT leaves only this helper; the calling test goes on.
void write_flac(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

// Sets the 36-bit total sample count of a FLAC file's STREAMINFO block to its largest value.
void claim_huge_length(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // The 26 bytes are the 4-byte marker, the 4-byte block header and the first 18 bytes of
  // STREAMINFO, which end with the sample count.
  char head[26];
  file.read(head, sizeof head);
  ASSERT_EQ(std::string(head, 4), "fLaC");
  // The count's top four bits share this byte with part of the sample size, so they are set with
  // an OR that keeps the upper half. The next four bytes hold the other 32 bits.
  head[21] = static_cast<char>(head[21] | 0x0F);
  for (int i = 22; i < 26; ++i) head[i] = static_cast<char>(0xFF);
  // A file stream needs a seek between reading and writing; this one also returns to the start, so
  // the changed head overwrites the old one.
  file.seekp(0);
  file.write(head, sizeof head);
}

TEST(SoundFileLimits, AHeaderClaimingBillionsOfSamplesReadsWhatIsThere) {
  ScratchDir dir;
  const std::vector<int16_t> written = ramp(3000);
  for (int rate : {22050, 44100}) {
    const std::string path = (dir / ("lie" + std::to_string(rate) + ".flac")).string();
    write_flac(path, rate, written);
    claim_huge_length(path);
    SF_INFO info = {};
    SNDFILE* check = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(check, nullptr);
    // Shows that libsndfile itself believes the false length, 2^36 - 1; without this the checks
    // below could pass on an honest header.
    EXPECT_GT(info.frames, sf_count_t{1} << 35) << "the header should claim 2^36 samples";
    sf_close(check);

    std::string error;
    auto source = sources::open_sound_file(path, error);
    ASSERT_NE(source, nullptr) << error;
    // Sources run at 22050 Hz, so the 3000 samples stay 3000 at that rate and become 1500 from
    // 44100 Hz.
    const std::size_t expected = rate == 22050 ? written.size() : written.size() / 2;
    std::vector<int16_t> got = render(*source, expected + 5000);
    if (rate == 22050) {
      EXPECT_TRUE(std::equal(written.begin(), written.end(), got.begin()));
    }
    // Resampling may smear the end a little, so 100 samples are allowed for it; from 3100 or 1600
    // on there must be silence, whatever the header claims.
    for (std::size_t k = expected + 100; k < got.size(); ++k)
      ASSERT_EQ(got[k], 0) << rate << " Hz, sample " << k;
  }
}

TEST(SoundFileLimits, ReadsAtAnyPositionMatchTheWholeFile) {
  ScratchDir dir;
  const std::string path = (dir / "r.flac").string();
  write_flac(path, 32000, ramp(50000));
  std::vector<int16_t> whole;
  std::string error;
  ASSERT_TRUE(sources::read_sound_file(path, whole, error)) << error;
  ASSERT_GT(whole.size(), 30000u);
  auto source = sources::open_sound_file(path, error);
  ASSERT_NE(source, nullptr) << error;
  // The order matters: 700 after 25000 forces a step backwards. At 22050 Hz the file holds about
  // 50000 * 22050 / 32000 = 34453 samples, so the piece from 34000 runs over the end and must
  // finish in zeros.
  for (uint64_t first : {0u, 1000u, 25000u, 700u, 34000u}) {
    std::vector<int16_t> piece = render(*source, 512, first);
    for (std::size_t i = 0; i < piece.size(); ++i) {
      int16_t expected = first + i < whole.size() ? whole[first + i] : 0;
      ASSERT_EQ(piece[i], expected) << "from " << first << " at " << i;
    }
  }
}

TEST(SoundFileLimits, SamplesThatAreNotNumbersReadAsSilence) {
  ScratchDir dir;
  const std::string path = (dir / "nan.wav").string();
  SF_INFO info = {};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {0.5f, std::nanf(""), inf, -inf, -0.25f, 2.0f};
  sf_write_float(file, values.data(), static_cast<sf_count_t>(values.size()));
  sf_close(file);
  std::vector<int16_t> read;
  std::string error;
  ASSERT_TRUE(sources::read_sound_file(path, read, error)) << error;
  // Finite values are scaled by 32768: 0.5 gives 16384 and -0.25 gives -8192. 2.0 is clipped to
  // 32767, but the infinities become 0 like the NaN instead of being clipped.
  EXPECT_EQ(read, (std::vector<int16_t>{16384, 0, 0, 0, -8192, 32767}));
  EXPECT_EQ(sources::to_sample(std::nan("")), 0);
  EXPECT_EQ(sources::to_sample(-HUGE_VAL), 0);
}

#ifndef TORMELD_SANITIZED
// A 2 GB WAV (sparse, so it costs no disk) runs in a process limited to 600 MB
// of address space.
TEST(SoundFileLimits, AHugeFileRunsInBoundedMemory) {
  ScratchDir dir;
  const uint32_t data_bytes = 0x7FFF0000u;
  {
    // The stream lives only in this block: closing it puts the 44 header bytes in the file before
    // resize_file extends it.
    std::ofstream wav(dir / "big.wav", std::ios::binary);
    auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    wav.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + data_bytes - 8. The sum still fits in
    // 32 bits.
    u32(36 + data_bytes);
    wav.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    wav.write("data", 4);
    u32(data_bytes);
  }
  // The added length is a hole that reads as zeros, so the file really is as long as its header
  // says.
  std::filesystem::resize_file(dir / "big.wav", 44 + uint64_t{data_bytes});

  const std::string sim = testing_support::sim_path().string(), mic = (dir / "big.wav").string();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 600 << 20 is 629145600 bytes. RLIMIT_AS counts mappings as well as the heap, so neither
    // loading nor mapping the whole file would fit.
    rlimit limit{600u << 20, 600u << 20};
    setrlimit(RLIMIT_AS, &limit);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execl(sim.c_str(), sim.c_str(), "--mic", mic.c_str(), "--frames", "20", "--dir", dir.path().c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
