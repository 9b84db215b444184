/*
 * Wraps each library's real FFT behind one interface, with both given the same windowed samples as
 * floats. Plans and buffers are made in the constructors, so run() costs only the transform. The
 * factories return null when a library was not compiled in, which callers must check.
 */
#include "peer_ffts.h"

#include <vector>

#include "bench_input.h"

#ifdef HAVE_KISSFFT
#include <kiss_fftr.h>
#endif
#ifdef HAVE_FFTW3F
#include <fftw3.h>
#endif

namespace bench {

namespace {

// Converts the values without scaling, so a sample of 1000 becomes 1000.0f.
std::vector<float> windowed_as_float() {
  const Samples& s = windowed_block();
  return {s.begin(), s.end()};
}

#ifdef HAVE_KISSFFT
class KissFftReal : public PeerFft {
 public:
  KissFftReal() : cfg_(kiss_fftr_alloc(core::fftlen, 0, nullptr, nullptr)), in_(windowed_as_float()) {
    // A real transform of n points yields n / 2 + 1 complex bins: 257 for 512.
    out_.resize(core::fftlen / 2 + 1);
  }
  ~KissFftReal() override { kiss_fftr_free(cfg_); }
  void run() override { kiss_fftr(cfg_, in_.data(), out_.data()); }
  // Bins 11 and 74 are the nearest to the input's tones at 11.3 and 73.7 cycles per block.
  float checksum() const override { return out_[11].r + out_[74].i; }

 private:
  kiss_fftr_cfg cfg_;
  std::vector<float> in_;
  std::vector<kiss_fft_cpx> out_;
};
#endif

#ifdef HAVE_FFTW3F
class FftwReal : public PeerFft {
 public:
  FftwReal() {
    in_ = fftwf_alloc_real(core::fftlen);
    out_ = fftwf_alloc_complex(core::fftlen / 2 + 1);
    // Planning with FFTW_MEASURE overwrites the arrays: fill them afterwards.
    plan_ = fftwf_plan_dft_r2c_1d(core::fftlen, in_, out_, FFTW_MEASURE);
    std::vector<float> samples = windowed_as_float();
    for (int i = 0; i < core::fftlen; ++i) in_[i] = samples[i];
  }
  ~FftwReal() override {
    fftwf_destroy_plan(plan_);
    fftwf_free(in_);
    fftwf_free(out_);
  }
  // The plan is bound to in_ and out_, so both must stay allocated until it is destroyed.
  void run() override { fftwf_execute(plan_); }
  float checksum() const override { return out_[11][0] + out_[74][1]; }

 private:
  float* in_;
  fftwf_complex* out_;
  fftwf_plan plan_;
};
#endif

}  // namespace

std::unique_ptr<PeerFft> make_kissfft_real() {
#ifdef HAVE_KISSFFT
  return std::make_unique<KissFftReal>();
#else
  return nullptr;
#endif
}

std::unique_ptr<PeerFft> make_fftw_real() {
#ifdef HAVE_FFTW3F
  return std::make_unique<FftwReal>();
#else
  return nullptr;
#endif
}

}  // namespace bench
