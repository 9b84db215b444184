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

// The screen shrunk to width x height pixels (nearest pixel): the screen row
// that row dy shows, and row y of a frame shrunk to width pixels into out;
// line holds one screen row (640 pixels).
int shrunk_source_row(int dy, int height);
void render_shrunk_line(const machine::FrameView& frame, int y, int width, uint32_t* line, uint32_t* out);

}  // namespace common
