// Pieces shared by the stored bitmaps: the lamp and the button lettering.
#pragma once

#include <string_view>

#include "ui/canvas.h"

namespace ui::art {

constexpr int face = 7;      // light grey button faces
constexpr int plate = 6;     // title plates
constexpr int shadow = 8;    // dark grey
constexpr int lamp_red = 9;  // lit lamp, curves
constexpr int white = 15;
constexpr int black = 0;

// The 8x8 round lamp with black rim and white glint, on a face-coloured ground.
void lamp(Canvas& canvas, int x, int y, int centre);
// Black button lettering whose glyph tops sit at row y.
void label(Canvas& canvas, int x, int y, std::string_view text);
// Keeps a built image alive for the whole run and hands out its bytes.
const void* keep(pc::ImageBytes image);

}  // namespace ui::art
