/*
 * Wraps a libsndfile handle as a Decoder. open_sndfile opens the file, refuses one without
 * channels or a rate, and passes the handle to SndfileDecoder, which owns it from then on and
 * closes it when destroyed. Both read methods go through done, which turns libsndfile's count into
 * a size and keeps the first error text.
 */
#include "machines/sources/sndfile_decoder.h"

#include <sndfile.h>

namespace sources {

namespace {

class SndfileDecoder : public Decoder {
 public:
  SndfileDecoder(SNDFILE* file, const SF_INFO& sf) : file_(file) {
    const int sub = sf.format & SF_FORMAT_SUBMASK;
    info_.rate = sf.samplerate;
    info_.channels = sf.channels;
    // 8-bit and 16-bit PCM report 16; other subtypes, float and compressed ones included, report
    // 24.
    info_.bits = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 ? 16 : 24;
    info_.pcm16 = sub == SF_FORMAT_PCM_16;
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  }
  ~SndfileDecoder() override { sf_close(file_); }
  // A copy would close the same handle a second time.
  SndfileDecoder(const SndfileDecoder&) = delete;
  SndfileDecoder& operator=(const SndfileDecoder&) = delete;

  std::size_t read(float* out, std::size_t frames) override {
    return done(sf_readf_float(file_, out, static_cast<sf_count_t>(frames)));
  }
  std::size_t read_pcm16(int16_t* out, std::size_t frames) override {
    return done(sf_readf_short(file_, out, static_cast<sf_count_t>(frames)));
  }
  bool seek(uint64_t frame) override {
    return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
  }
  std::string error() const override { return error_; }

 private:
  std::size_t done(sf_count_t got) {
    // A count of 0 can mean the end of the file or a failure; sf_error tells them apart.
    if (got <= 0 && error_.empty() && sf_error(file_) != SF_ERR_NO_ERROR) error_ = sf_strerror(file_);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  SNDFILE* file_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Decoder> open_sndfile(const std::string& path, std::string& error, bool& lossy) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    // No handle exists after a failed open, and libsndfile gives that failure's text for a null
    // one.
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    error = "no audio channels";
    return nullptr;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  lossy = major == SF_FORMAT_MPEG || major == SF_FORMAT_OGG;
  return std::make_unique<SndfileDecoder>(file, info);
}

}  // namespace sources
