/*
 * Loads a sound file through libsndfile as 16-bit mono samples at sample_rate, and plays such
 * samples back as an AudioSource. read_sound_file copies a file already in that form directly; any
 * other goes through read_mono, then resample, and only then is rounded to 16 bits. make_recording
 * wraps the samples in a Recording, which works from absolute positions and keeps no play position
 * of its own.
 */
#include "machines/sim/sound_file.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Lets SoundFile close the handle on every return path of read_sound_file.
struct FileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

bool is_native(const SF_INFO& info) {
  return info.samplerate == sample_rate && info.channels == 1 &&
         (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

bool read_native(SNDFILE* file, const SF_INFO& info, std::vector<int16_t>& samples) {
  samples.resize(static_cast<std::size_t>(info.frames));
  // sf_read_short counts single values, which equals frames here because is_native allows one
  // channel only. The second resize drops the tail if the file holds less than its header says.
  sf_count_t got = sf_read_short(file, samples.data(), info.frames);
  if (got < 0) return false;
  samples.resize(static_cast<std::size_t>(got));
  return true;
}

// Interleaved frames as floats, averaged to mono.
std::vector<float> read_mono(SNDFILE* file, const SF_INFO& info) {
  std::vector<float> frame_values(static_cast<std::size_t>(info.channels) * 4096);
  std::vector<float> mono;
  // The header's frame count is only a hint for reserving; a negative one would turn into a huge
  // size. The loop itself reads until no more frames come.
  mono.reserve(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)));
  for (;;) {
    sf_count_t got = sf_readf_float(file, frame_values.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      double sum = 0;
      for (int c = 0; c < info.channels; ++c) sum += frame_values[f * info.channels + c];
      // The average keeps the mix within the range of its channels: 0.5 and -0.1 become 0.2.
      mono.push_back(static_cast<float>(sum / info.channels));
    }
  }
  return mono;
}

bool resample(std::vector<float>& mono, int from_rate, std::string& error) {
  if (from_rate == sample_rate || mono.empty()) return true;
  // Output rate over input rate, as libsamplerate expects: 44100 Hz gives 0.5 and 8000 Hz gives
  // 2.75625.
  double ratio = static_cast<double>(sample_rate) / from_rate;
  if (!src_is_valid_ratio(ratio)) {
    error = "sample rate " + std::to_string(from_rate) + " Hz cannot be converted to 22050 Hz";
    return false;
  }
  // Room for the rounded-up length plus a small margin: 44,100 samples at 44100 Hz get 22,066
  // places. The resize after the conversion cuts this to the count really produced.
  std::vector<float> out(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
  SRC_DATA data = {};
  data.data_in = mono.data();
  data.input_frames = static_cast<long>(mono.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  int result = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
  if (result != 0) {
    error = std::string("resampling failed: ") + src_strerror(result);
    return false;
  }
  out.resize(static_cast<std::size_t>(data.output_frames_gen));
  mono = std::move(out);
  return true;
}

class Recording : public AudioSource {
 public:
  Recording(std::vector<int16_t> samples, bool looping) : samples_(std::move(samples)), looping_(looping) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    const uint64_t size = samples_.size();
    for (std::size_t i = 0; i < n; ++i) {
      uint64_t k = first + i;
      // The size test avoids a division by zero for an empty recording, which then plays as
      // silence. With 100 samples, position 250 plays sample 50 when looping and 0 when not.
      if (looping_ && size > 0) k %= size;
      out[i] = k < size ? samples_[k] : int16_t{0};
    }
  }

 private:
  std::vector<int16_t> samples_;
  bool looping_;
};

}  // namespace

bool read_sound_file(const std::string& path, std::vector<int16_t>& samples, std::string& error) {
  SF_INFO info = {};
  SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    // No handle exists after a failed open, so the library is asked for its error with a null one.
    error = "cannot read sound file '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    error = "cannot read sound file '" + path + "': no audio channels";
    return false;
  }
  if (is_native(info)) {
    if (read_native(file.get(), info, samples)) return true;
    error = "cannot read sound file '" + path + "': " + sf_strerror(file.get());
    return false;
  }
  // Makes libsndfile scale integer formats to the range -1 to 1 as well, which the factor 32768
  // below depends on.
  sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  std::vector<float> mono = read_mono(file.get(), info);
  std::string reason;
  if (!resample(mono, info.samplerate, reason)) {
    error = "cannot read sound file '" + path + "': " + reason;
    return false;
  }
  samples.resize(mono.size());
  std::transform(mono.begin(), mono.end(), samples.begin(), [](float v) {
    double scaled = std::nearbyint(static_cast<double>(v) * 32768.0);
    // Full scale 1.0 becomes 32768, one more than int16_t holds, and resampling can overshoot
    // further. The clamp must come before the cast, which is undefined for values out of range.
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
  });
  return true;
}

std::unique_ptr<AudioSource> make_recording(std::vector<int16_t> samples, bool looping) {
  return std::make_unique<Recording>(std::move(samples), looping);
}

}  // namespace sim
