// Where the items of the menu bar lie (screen coordinates, inclusive boxes).
#pragma once

#include "analysis/scales.h"
#include "mouse/mouse.h"

namespace ui::layout {

// Corners in the order left, top, right, bottom; slider_group builds temporary boxes in this
// order.
struct Box {
  int x1, y1, x2, y2;
};
// Top left corner of the lamp's image.
struct Lamp {
  int x, y;
};

// The last known pointer position lies in the box.
inline bool pointer_in(const Box& b) { return mouse.InBox(b.x1, b.y1, b.x2, b.y2) != 0; }

// center shares rows 28 to 47 with normal and inverse, so those two must be tested before it.
constexpr Box normal{0, 11, 128, 31}, inverse{0, 32, 128, 47}, center{0, 28, 127, 60}, voice{0, 61, 127, 79};
constexpr Box raw_sinus{129, 15, 256, 31}, grid{130, 32, 258, 46}, bass_c_treble{130, 48, 257, 61};
constexpr Box freeze{130, 62, 256, 79};
constexpr Box load{262, 17, 312, 31}, save{317, 17, 371, 31}, exit{262, 34, 371, 46}, help{261, 49, 371, 77};
constexpr Box flash{455, 16, 530, 79};
constexpr Box window{534, 0, 637, 80};

constexpr Lamp normal_lamp{115, 21}, inverse_lamp{115, 36}, center_lamp{115, 50}, voice_lamp{115, 65};
constexpr Lamp raw_sinus_lamp{245, 21}, grid_lamp{245, 36}, bass_c_treble_lamp{245, 50};
// slett_knapper whitens the lamps in this list; a mode lamp left out would stay red.
constexpr Lamp mode_lamps[] = {normal_lamp,    inverse_lamp, center_lamp,       voice_lamp,
                               raw_sinus_lamp, grid_lamp,    bass_c_treble_lamp};
// Bass, Treble, Clipping, Off.
constexpr Lamp flash_lamps[] = {{519, 21}, {519, 36}, {519, 51}, {519, 66}};

constexpr Box scale_value{427, 19, 451, 26}, mic_value{427, 39, 451, 46}, aux_value{427, 60, 451, 67};
constexpr int scale_knob_y = 28, mic_knob_y = 49, aux_knob_y = 69;
// A larger step lies further left: ys 1 gives 434, ys 20 gives 396.
inline int scale_knob_x() { return 436 - 2 * analysis::ys; }
// Integer division moves the knob in steps of 5: volumes 50 and 52 both give 413, 100 gives 433.
inline int volume_knob_x(int volume) { return 393 + 2 * (volume / 5); }
// ys 1 shows 100 and ys 21 shows 0.
inline int scale_shown() { return 105 - 5 * analysis::ys; }

constexpr int preview_x = 541, preview_y = 20;
// One row high, as save_settings draws it as a line.
constexpr Box save_mark{322, 30, 355, 30};

}  // namespace ui::layout
