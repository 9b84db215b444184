// The real FFT computed with plain scalar butterflies only. realfft gives the
// same result, bit for bit, with vector butterflies where the processor has them.
#pragma once

#include <cstdint>

namespace analysis {

void realfft_scalar(int16_t* data);

}  // namespace analysis
