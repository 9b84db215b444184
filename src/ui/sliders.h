// The MIXER section's sliders: dragged one step every 50 ms while the left
// button is held and the pointer stays beyond the knob.
#pragma once

namespace ui {

enum class Slider { scale_up, scale_down, mic_down, mic_up, aux_down, aux_up };

void drag_slider(Slider slider);

// Moves the Scale knob and value from step old_ys to the step in use, where
// the menu bar shows them (keys change the step without a drag).
void follow_scale(int old_ys);

}  // namespace ui
