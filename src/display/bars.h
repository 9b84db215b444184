// The bar graph modes (Normal, Inverse, Center, Bass/C/Treble) and peak hold.
#pragma once

#include <cstdint>

namespace display {

extern int16_t stolpe3[5];
extern int16_t old_stolpe[16];
extern int16_t maxpeek_array[16];
extern int16_t h_age[16];
extern int16_t old_stolpe3[5];
extern int16_t maxpeek_array3[5];
extern int16_t h_age3[5];
extern int16_t fyll;  // fill pattern of growing bars, 2

void tegnrad(int16_t x1, int16_t x2, int16_t ny, int16_t gammel);
void tegnrad3(int16_t x1, int16_t x2, int16_t ny, int16_t gammel);
void tegnrad4(int16_t x1, int16_t x2, int16_t ny, int16_t gammel);
void tegnrad4b(int16_t x1, int16_t x2, int16_t ny, int16_t gammel);
void tegnrad5(int16_t x1, int16_t x2, int16_t ny, int16_t gammel);
void maxpeek(int16_t x1, int16_t x2, int16_t n);
void maxpeek3(int16_t x1, int16_t x2, int16_t n);
void maxpeek5(int16_t x1, int16_t x2, int16_t n);

// Start-up's display state (old_stolpe, peaks, ages, the three-band arrays and
// the grid's row store).
void init_display_state();
// Frame loop, when nullstill is set: every bar back to the base of its mode.
void reset_bars();
// Frame loop: the Center and Inverse mappings of core::stolpe.
void map_bars();
// Frame loop: each mode's smoothing and drawing.
void draw_normal();
void draw_center();
void draw_inverse();
void draw_bass_center_treble();

}  // namespace display
