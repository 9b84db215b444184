// The MIXER section's sliders: dragged one step every 50 ms while the left
// button is held and the pointer stays beyond the knob.
#pragma once

namespace ui {

enum class Slider { scale_up, scale_down, mic_down, mic_up, aux_down, aux_up };

void drag_slider(Slider slider);

}  // namespace ui
