// realfft with WebAssembly SIMD128.
#include "analysis/realfft_detail.h"

namespace analysis::fft_detail {

bool simd128_prepare() { return false; }
void realfft_simd128(int16_t*) {}

}  // namespace analysis::fft_detail
