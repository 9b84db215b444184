// The Raw Sinus dot trace of the windowed block.
#pragma once

#include <cstdint>

namespace display {
extern int16_t old_pixel[512];
extern int16_t xkoordinat;
void draw_waveform();  // from analysis::fftdata
}  // namespace display
