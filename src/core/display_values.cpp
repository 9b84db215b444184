#include <cstdlib>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/frame_steps.h"
#include "core/state.h"
#include "display/voice.h"
#include "ui/menu_bar.h"

namespace core {

uint32_t integer_magnitude(uint32_t power) {
  int64_t r = 32;
  int64_t q = 0;
  do {
    q = int64_t(power) / r;
    r = (r + q) >> 1;
  } while (std::llabs(r - q) > 1);
  return uint32_t(r);
}

// Held in 32 bits: a loud bin at high sensitivity lies thousands of rows above
// the screen and must stay there rather than wrap around into the picture.
int32_t column_row(int k, uint32_t magnitude) {
  uint32_t scaled = (uint32_t(analysis::yscale[k]) * magnitude) >> analysis::shift;
  return 450 - int32_t(scaled);
}

void compute_display_values() {
  using analysis::lasty;
  const int32_t top = ui::meny_on_off ? 100 : 25;
  for (int k = 0; k < 639; ++k) {
    int16_t v;
    int16_t bin = analysis::x[k];
    if (bin == -1) {
      v = lasty[k - 1];
    } else {
      uint16_t p = analysis::BitReversed[bin];
      int32_t re = analysis::fftdata[p];
      int32_t im = analysis::fftdata[p + 1];
      uint32_t power = uint32_t(re * re) + uint32_t(im * im);
      int32_t row = column_row(k, integer_magnitude(power));
      v = int16_t(row < top ? top : row);
    }
    soyle_tmp[k] = v;
    if (graf2 && k >= 1)
      display::draw_voice_column(int16_t(k), v);
    else
      lasty[k] = v;
  }
}

}  // namespace core
