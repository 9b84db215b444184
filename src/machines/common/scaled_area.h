// An area of a frame rendered at a whole-number scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"
#include "machines/common/area.h"

namespace common {

// out is the top left pixel of the area's (width x scale) by (height x scale)
// rectangle, its rows pitch pixels apart; line holds one row of the area
// before scaling (area width pixels). Pointer included where it crosses.
void render_area_scaled(const machine::FrameView& frame, const Area& area, int scale, uint32_t* line,
                        uint32_t* out, std::size_t pitch);

}  // namespace common
