/*
 * Turns sound files into 22050 Hz mono samples and serves them, or samples already in memory, as
 * audio sources. SoundStream pulls blocks from a Decoder by one of three routes (16-bit samples as
 * they are, averaged to mono, or averaged and resampled) and leaves them in a pending block that
 * read hands out. StreamedFile maps absolute sample indexes onto this forward-running stream by
 * skipping ahead or rewinding. read_sound_file drains a stream into a vector instead, and
 * Recording plays a vector back.
 */
#include "machines/sources/sound_file.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

#include "machines/common/quoted.h"
#include "machines/sources/decoder.h"

namespace sources {

using common::quoted;

namespace {

constexpr std::size_t values_per_read = 16384;  // interleaved values read from the file at a time
constexpr std::size_t output_block = 16384;     // resampled samples made at a time

struct ResamplerCloser {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};

// All three must hold for samples to bypass the float path: a mono 16-bit file at 44100 Hz still
// has to be resampled.
bool is_native(const SoundInfo& info) { return info.rate == sample_rate && info.channels == 1 && info.pcm16; }

// The file decoded a block at a time: 22050 Hz mono samples, in order.
class SoundStream {
 public:
  bool open(const std::string& path, const std::string& shown, std::string& error) {
    shown_ = shown;
    std::string why;
    std::unique_ptr<Decoder> file = open_decoder(path, why);
    if (!file) return fail(error, why);
    return start(std::move(file), error);
  }

  // shown_ is set before the private start runs, because fail puts it into the message.
  bool start(std::unique_ptr<Decoder> file, const std::string& shown, std::string& error) {
    shown_ = shown;
    return start(std::move(file), error);
  }

 private:
  // Picks the route from the file's format and sizes the buffers that route needs. It has to
  // succeed before read or rewind is called, since both rely on file_.
  bool start(std::unique_ptr<Decoder> file, std::string& error) {
    file_ = std::move(file);
    const SoundInfo& info = file_->info();
    native_ = is_native(info);
    // Stereo gives 16384 / 2 = 8192 frames a read. The lower bound of 1 keeps reading possible
    // when a file has more channels than the block has values.
    frames_per_read_ = std::max<std::size_t>(1, values_per_read / static_cast<std::size_t>(info.channels));
    if (!native_) {
      interleaved_.resize(frames_per_read_ * static_cast<std::size_t>(info.channels));
      mono_.resize(frames_per_read_);
    }
    if (!native_ && info.rate != sample_rate) {
      // Output rate over input rate: a 44100 Hz file gives 0.5.
      ratio_ = static_cast<double>(sample_rate) / info.rate;
      if (!src_is_valid_ratio(ratio_))
        return fail(error,
                    "sample rate " + std::to_string(info.rate) + " Hz cannot be converted to 22050 Hz");
      int code = 0;
      resampler_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &code));
      if (!resampler_) return fail(error, std::string("resampling failed: ") + src_strerror(code));
      resampled_.resize(output_block);
    }
    // The first block shows at once whether the file can be decoded at all.
    refill();
    // A file with no samples and no decoder error passes here and becomes a stream that ends at
    // once.
    if (!reason_.empty()) return fail(error, reason_);
    return true;
  }

 public:
  // Up to n samples; fewer only at the end of the file (or after a read error).
  std::size_t read(int16_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      // refill clears pending_, so it may run only after the whole block has been handed out.
      if (pending_pos_ == pending_.size() && !refill()) break;
      std::size_t take = std::min(n - done, pending_.size() - pending_pos_);
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_pos_), take, out + done);
      pending_pos_ += take;
      done += take;
    }
    return done;
  }

  // Back to the first sample; false when the file cannot seek.
  bool rewind() {
    if (!file_->seek(0)) return false;
    // The filter still holds samples from the old position, which would otherwise leak into the
    // start.
    if (resampler_) src_reset(resampler_.get());
    pending_.clear();
    pending_pos_ = mono_pos_ = mono_len_ = 0;
    input_done_ = output_done_ = false;
    return true;
  }

 private:
  bool fail(std::string& error, const std::string& why) {
    error = "cannot read sound file " + common::quoted(shown_) + ": " + why;
    return false;
  }

  // Reads the next frames from the file, averaged to mono; false at the end.
  bool read_mono() {
    const std::size_t got = file_->read(interleaved_.data(), frames_per_read_);
    if (got == 0) {
      note_read_error();
      return false;
    }
    const auto channels = static_cast<std::size_t>(file_->info().channels);
    for (std::size_t f = 0; f < got; ++f) {
      double sum = 0;
      for (std::size_t c = 0; c < channels; ++c) sum += interleaved_[f * channels + c];
      // An average, not a sum, so channels that are all at full scale do not overflow: 0.5 and
      // -0.25 give 0.125.
      mono_[f] = static_cast<float>(sum / static_cast<double>(channels));
    }
    mono_pos_ = 0;
    mono_len_ = got;
    return true;
  }

  void note_read_error() {
    if (reason_.empty()) reason_ = file_->error();
  }

  // Makes the next samples pending; false when the file has no more.
  bool refill() {
    pending_.clear();
    pending_pos_ = 0;
    // A pass may yield nothing before the end, as when the resampler takes in a block but has no
    // output ready yet, so an empty result alone does not stop the loop.
    while (pending_.empty() && !output_done_) {
      if (native_)
        refill_native();
      else if (resampler_)
        refill_resampled();
      else
        refill_mono();
    }
    return !pending_.empty();
  }

  void refill_native() {
    pending_.resize(frames_per_read_);
    const std::size_t got = file_->read_pcm16(pending_.data(), frames_per_read_);
    // The buffer was sized for a full read; cutting it to what arrived keeps stale values from
    // being played.
    pending_.resize(got);
    if (got == 0) {
      note_read_error();
      output_done_ = true;
    }
  }

  void refill_mono() {
    if (!read_mono()) {
      output_done_ = true;
      return;
    }
    for (std::size_t i = 0; i < mono_len_; ++i) pending_.push_back(file_sample(mono_[i]));
  }

  void refill_resampled() {
    // read_mono overwrites mono_, so it waits until the resampler has used up the last block. At
    // the end of the file both positions stay equal, and the calls that follow pass no input with
    // end_of_input set, which brings out what the filter still holds.
    if (mono_pos_ == mono_len_ && !input_done_ && !read_mono()) input_done_ = true;
    SRC_DATA data = {};
    data.data_in = mono_.data() + mono_pos_;
    data.input_frames = static_cast<long>(mono_len_ - mono_pos_);
    data.data_out = resampled_.data();
    data.output_frames = static_cast<long>(resampled_.size());
    data.end_of_input = input_done_ ? 1 : 0;
    data.src_ratio = ratio_;
    if (int code = src_process(resampler_.get(), &data); code != 0) {
      if (reason_.empty()) reason_ = std::string("resampling failed: ") + src_strerror(code);
      output_done_ = true;
      return;
    }
    // The resampler may stop early when its output block is full; the rest of the input is offered
    // again on the next call.
    mono_pos_ += static_cast<std::size_t>(data.input_frames_used);
    // Without this check, a call that neither takes input nor makes output would keep refill
    // looping forever.
    if (!input_done_ && data.input_frames_used == 0 && data.output_frames_gen == 0) {
      if (reason_.empty()) reason_ = "resampling made no progress";
      output_done_ = true;
      return;
    }
    for (long i = 0; i < data.output_frames_gen; ++i)
      pending_.push_back(file_sample(resampled_[static_cast<std::size_t>(i)]));
    // Nothing more to come once the input is spent and the filter is drained.
    if (input_done_ && data.output_frames_gen == 0) output_done_ = true;
  }

  std::string shown_;  // the file's name in messages
  std::unique_ptr<Decoder> file_;
  // Set only when the file's rate differs from 22050 Hz; refill chooses the resampling route by
  // its presence.
  std::unique_ptr<SRC_STATE, ResamplerCloser> resampler_;
  bool native_ = false;
  double ratio_ = 1.0;
  std::size_t frames_per_read_ = 0;
  std::vector<float> interleaved_, mono_, resampled_;
  // The frames from mono_pos_ up to mono_len_ are those the resampler has not taken yet.
  std::size_t mono_pos_ = 0, mono_len_ = 0;
  std::vector<int16_t> pending_;
  // Samples in pending_ before this index have already been handed out.
  std::size_t pending_pos_ = 0;
  // The two differ while the resampler drains: the file is used up, but samples are still to come.
  bool input_done_ = false, output_done_ = false;
  std::string reason_;  // the first read error
};

// Samples in order from the stream; a read before the stream's position starts
// it again, a read beyond it skips forward.
class StreamedFile : public AudioSource {
 public:
  explicit StreamedFile(std::unique_ptr<SoundStream> stream) : stream_(std::move(stream)) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    if (first < position_) restart();
    // Skipped samples are decoded and dropped, as the stream can jump only to its start. Going
    // from 0 to 10000 takes reads of 4096, 4096 and 1808.
    while (position_ < first && !ended_) {
      int16_t skipped[4096];
      advance(skipped, static_cast<std::size_t>(std::min<uint64_t>(first - position_, std::size(skipped))));
    }
    std::size_t got = ended_ ? 0 : advance(out, n);
    std::fill(out + got, out + n, int16_t{0});
  }

 private:
  std::size_t advance(int16_t* out, std::size_t n) {
    std::size_t got = stream_->read(out, n);
    position_ += got;
    // A short count is how the stream shows its end; from here on render fills with silence until
    // a restart.
    if (got < n) ended_ = true;
    return got;
  }
  void restart() {
    if (!stream_->rewind()) return;  // stays where it is: later samples are silence
    position_ = 0;
    ended_ = false;
  }

  std::unique_ptr<SoundStream> stream_;
  // Index of the sample the stream will deliver next.
  uint64_t position_ = 0;
  bool ended_ = false;
};

class Recording : public AudioSource {
 public:
  Recording(std::vector<int16_t> samples, bool looping) : samples_(std::move(samples)), looping_(looping) {}
  void render(uint64_t first, int16_t* out, std::size_t n) override {
    const uint64_t size = samples_.size();
    for (std::size_t i = 0; i < n; ++i) {
      uint64_t k = first + i;
      // The size check avoids a modulo by zero, so an empty looping recording plays silence. With
      // 4 samples, index 6 plays sample 2.
      if (looping_ && size > 0) k %= size;
      out[i] = k < size ? samples_[k] : int16_t{0};
    }
  }

 private:
  std::vector<int16_t> samples_;
  bool looping_;
};

}  // namespace

int16_t file_sample(float value) {
  if (!std::isfinite(value)) return 0;
  // 32768 is used here, unlike the 32767 of to_sample, so 16-bit values divided by 32768 come back
  // exactly: 0.5 gives 16384. A value of 1.0 gives 32768 and is clamped to 32767.
  double scaled = std::nearbyint(static_cast<double>(value) * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

std::unique_ptr<AudioSource> open_sound_file(const std::string& path, std::string& error) {
  return open_sound_file(path, path, error);
}

std::unique_ptr<AudioSource> open_sound_file(const std::string& path, const std::string& shown,
                                             std::string& error) {
  auto stream = std::make_unique<SoundStream>();
  if (!stream->open(path, shown, error)) return nullptr;
  return std::make_unique<StreamedFile>(std::move(stream));
}

std::unique_ptr<AudioSource> open_sound_file(std::unique_ptr<Decoder> decoder, const std::string& shown,
                                             std::string& error) {
  auto stream = std::make_unique<SoundStream>();
  if (!stream->start(std::move(decoder), shown, error)) return nullptr;
  return std::make_unique<StreamedFile>(std::move(stream));
}

bool read_sound_file(const std::string& path, std::vector<int16_t>& samples, std::string& error) {
  SoundStream stream;
  if (!stream.open(path, path, error)) return false;
  // Cleared after the open has succeeded, so a file that cannot be opened leaves the caller's
  // samples alone.
  samples.clear();
  int16_t block[4096];
  for (std::size_t got; (got = stream.read(block, std::size(block))) > 0;)
    samples.insert(samples.end(), block, block + got);
  return true;
}

std::unique_ptr<AudioSource> make_recording(std::vector<int16_t> samples, bool looping) {
  return std::make_unique<Recording>(std::move(samples), looping);
}

}  // namespace sources
