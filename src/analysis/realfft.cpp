// In-place fixed-point FFT of N real 16-bit samples: a radix-2 complex FFT of
// N/2 points that halves at every stage, then the split into the real spectrum.
// All arithmetic is 32-bit; every store keeps the low 16 bits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"
#include "analysis/realfft_paths.h"

namespace analysis {

namespace {

using fft_detail::low16;

// Running positions of the split step.
const int16_t* A = nullptr;
const int16_t* B = nullptr;

// A 32-bit sum of two products, wrapping modulo 2^32 as 32-bit registers do.
inline int32_t wrap32(uint32_t v) { return static_cast<int32_t>(v); }

// One butterfly: A' = (A + B W) / 2, B' = (A - B W) / 2 with W from (sn, cs).
inline void butterfly(int16_t* a, int16_t* b, int32_t sn, int32_t cs) {
  const int32_t b_re = b[0];
  const int32_t b_im = b[1];
  // |sn| + |cs| <= 32768 * sqrt(2): these sums stay within 32 bits.
  const int32_t t_r = (b_re * cs + b_im * sn) >> 15;
  const int32_t t_i = (b_re * sn - b_im * cs) >> 15;
  const int16_t new_b_re = low16((a[0] + t_r) >> 1);
  const int16_t new_b_im = low16((a[1] - t_i) >> 1);
  b[0] = new_b_re;
  a[0] = low16(new_b_re - t_r);
  b[1] = new_b_im;
  a[1] = low16(new_b_im + t_i);
}

inline void group_scalar(int16_t* a, int16_t* b, int h, int32_t sn, int32_t cs) {
  for (int i = 0; i < 2 * h; i += 2) butterfly(a + i, b + i, sn, cs);
}

// Stage of half-size h: group g pairs slots 2hg + i with 2hg + h + i and
// turns them by table pair g.
void complex_stages(int16_t* data) {
  int16_t* const end = data + 2 * Points;
  for (int h = Points / 2; h > 0; h >>= 1) {
    const int16_t* pair = SinTable;
    for (int16_t* a = data; a < end; a += 4 * h, pair += 2) group_scalar(a, a + 2 * h, h, pair[0], pair[1]);
  }
}

void split_step(int16_t* data) {
  for (int k = 1; k < Points - k; ++k) fft_detail::split_pair(data, k);
}

void transform(int16_t* data) {
  complex_stages(data);
  split_step(data);
  fft_detail::finish_dc(data);
}

using Transform = void (*)(int16_t*);

Transform active = transform;
FftPath active_path = FftPath::scalar;

Transform transform_of(FftPath path) {
  switch (path) {
    case FftPath::scalar:
      return transform;
    case FftPath::sse2:
      return fft_detail::realfft_sse2;
    case FftPath::avx2:
      return fft_detail::realfft_avx2;
    case FftPath::simd128:
      return fft_detail::realfft_simd128;
  }
  return transform;
}

constexpr FftPath fastest_first[] = {FftPath::avx2, FftPath::simd128, FftPath::sse2, FftPath::scalar};

// Set by InitializeFFT through prepare_fft_paths.
bool sse2_ready = false;
bool avx2_ready = false;
bool simd128_ready = false;

}  // namespace

namespace fft_detail {

void split_pair(int16_t* data, int k) {
  int16_t* a = data + BitReversed[k];
  int16_t* b = data + BitReversed[Points - k];
  A = a;
  B = b;
  const int16_t sn = SinTable[BitReversed[k]];
  const int16_t cs = SinTable[BitReversed[k] + 1];
  HRminus = a[0] - b[0];
  HRplus = a[0] + b[0];
  HIminus = a[1] - b[1];
  HIplus = a[1] + b[1];
  const int32_t t1 = wrap32(uint32_t(sn) * uint32_t(HRminus) - uint32_t(cs) * uint32_t(HIplus)) >> 15;
  const int32_t t2 = wrap32(uint32_t(cs) * uint32_t(HRminus) + uint32_t(sn) * uint32_t(HIplus)) >> 15;
  a[0] = low16((HRplus + t1) >> 1);
  b[0] = low16(a[0] - t1);
  a[1] = low16((HIminus + t2) >> 1);
  b[1] = low16(a[1] - HIminus);
}

void note_last_split_pair(const int16_t* data) {
  const int k = Points / 2 - 1;
  if (k < 1) return;
  A = data + BitReversed[k];
  B = data + BitReversed[Points - k];
  HRminus = A[0] - B[0];
  HRplus = A[0] + B[0];
  HIminus = A[1] - B[1];
  HIplus = A[1] + B[1];
}

}  // namespace fft_detail

const char* fft_path_name(FftPath path) {
  switch (path) {
    case FftPath::scalar:
      return "scalar";
    case FftPath::sse2:
      return "sse2";
    case FftPath::avx2:
      return "avx2";
    case FftPath::simd128:
      return "simd128";
  }
  return "?";
}

bool fft_path_available(FftPath path) {
  switch (path) {
    case FftPath::scalar:
      return true;
    case FftPath::sse2:
      return sse2_ready;
    case FftPath::avx2:
      return avx2_ready;
    case FftPath::simd128:
      return simd128_ready;
  }
  return false;
}

FftPath fft_path() { return active_path; }

bool select_fft_path(FftPath path) {
  if (!fft_path_available(path)) return false;
  active = transform_of(path);
  active_path = path;
  return true;
}

void prepare_fft_paths() {
  avx2_ready = fft_detail::avx2_supported() && fft_detail::avx2_prepare();
  sse2_ready = fft_detail::sse2_prepare();
  simd128_ready = fft_detail::simd128_prepare();
  for (FftPath path : fastest_first)
    if (select_fft_path(path)) break;
  if (const char* wanted = std::getenv("TORMELD_FFT_PATH")) {
    for (FftPath path : fastest_first)
      if (std::strcmp(wanted, fft_path_name(path)) == 0) select_fft_path(path);
  }
}

void realfft(int16_t* data) { active(data); }

void realfft_scalar(int16_t* data) { transform(data); }

}  // namespace analysis
