// In-place fixed-point FFT of N real 16-bit samples: a radix-2 complex FFT of
// N/2 points that halves at every stage, then the split into the real spectrum.
// All arithmetic is 32-bit; every store keeps the low 16 bits.
#include <cstdint>

#include "analysis/fft.h"

namespace analysis {

namespace {

// Running positions of the transform.
int16_t* A = nullptr;
int16_t* B = nullptr;
int16_t* endptr1 = nullptr;
int16_t* endptr2 = nullptr;
const int16_t* sptr = nullptr;

// Low 16 bits of a 32-bit result (modulo 2^16, as the 16-bit stores keep).
inline int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

// A 32-bit sum of two products, wrapping modulo 2^32 as 32-bit registers do.
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(v); }

void complex_stages(int16_t* data) {
  for (int h = Points / 2; h > 0; h >>= 1) {
    sptr = SinTable;
    endptr1 = data + 2 * Points;
    for (A = data; A < endptr1; A += 2 * h) {
      const int32_t sn = sptr[0];
      const int32_t cs = sptr[1];
      sptr += 2;
      B = A + 2 * h;
      for (endptr2 = B; A < endptr2; A += 2, B += 2) {
        const int32_t b_re = B[0];
        const int32_t b_im = B[1];
        // |sn| + |cs| <= 32768 * sqrt(2): these sums stay within 32 bits.
        const int32_t t_r = (b_re * cs + b_im * sn) >> 15;
        const int32_t t_i = (b_re * sn - b_im * cs) >> 15;
        B[0] = low16((A[0] + t_r) >> 1);
        A[0] = low16(B[0] - t_r);
        B[1] = low16((A[1] - t_i) >> 1);
        A[1] = low16(B[1] + t_i);
      }
    }
  }
}

void split_step(int16_t* data) {
  for (int k = 1; k < Points - k; ++k) {
    A = data + BitReversed[k];
    B = data + BitReversed[Points - k];
    const int32_t sn = SinTable[BitReversed[k]];
    const int32_t cs = SinTable[BitReversed[k] + 1];
    HRminus = A[0] - B[0];
    HRplus = A[0] + B[0];
    HIminus = A[1] - B[1];
    HIplus = A[1] + B[1];
    const int32_t t1 = wrap32(int64_t{sn} * HRminus - int64_t{cs} * HIplus) >> 15;
    const int32_t t2 = wrap32(int64_t{cs} * HRminus + int64_t{sn} * HIplus) >> 15;
    A[0] = low16((HRplus + t1) >> 1);
    B[0] = low16(A[0] - t1);
    A[1] = low16((HIminus + t2) >> 1);
    B[1] = low16(A[1] - HIminus);
  }
}

}  // namespace

void realfft(int16_t* data) {
  complex_stages(data);
  split_step(data);
  data[0] = low16(data[0] + data[1]);
  data[1] = 0;
}

}  // namespace analysis
