// The Voice Analyzer columns, written straight into display memory.
#pragma once

#include <cstdint>

namespace display {
// Column k (1..638, screen column k + 1) with display value v; sets lasty[k].
void draw_voice_column(int16_t k, int16_t v);
}  // namespace display
