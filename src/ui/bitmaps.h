// The stored bitmaps of the menu bar and panels (pc/image.h format).
#pragma once

namespace ui::bitmaps {
extern const void* const meny_del1;     // 640 x 48
extern const void* const meny_del2;     // 640 x 32
extern const void* const red_button;    // 8 x 8
extern const void* const white_button;  // 8 x 8
extern const void* const pic_button;    // 7 x 7
extern const void* const pic_button2;   // 4 x 7
extern const void* const pic_hamming;   // 91 x 52 each
extern const void* const pic_hanning;
extern const void* const pic_black;
extern const void* const pic_gauss;
extern const void* const pic_parzen;
extern const void* const pic_rect;
extern const void* const pic_welch;          // 79 x 34
extern const void* const pic_unfreeze;       // 118 x 9
extern const void* const pic_fill;           // 59 x 7
extern const void* const pic_depth;          // 77 x 9
extern const void* const pic_color;          // 37 x 7
extern const void* const pic_grid_vanlig;    // 10 x 10
extern const void* const pic_grid_parabel;   // 14 x 10
extern const void* const pic_grid_hyperbel;  // 14 x 10
extern const void* const pic_help;           // 39 x 9
}  // namespace ui::bitmaps
