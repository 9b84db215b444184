// Internal wiring between the stand-in PC's devices (not for the program).
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace pc::detail {

// Keyboard buffer: a DOS key code (character, or 256 + scan code).
void keyboard_push(int code);
// A button went down (a click answers a key wait while text is shown).
void button_pressed();
// Mouse driver: pointer moves and button changes from the machine.
void mouse_event(const machine::Event& event);
// Quit request: every held button is released (and counted as released).
void mouse_release_all();
// Presents the screen when it changed and a refresh is due. True when the
// screen is now known to be as presented (presented, or found unchanged).
bool present_if_due();
// Takes the machine's input events, presents when due, and returns when the
// next present is due: next_present_due_us(), without comparing the screen
// again when it is known to be as presented.
uint64_t pump_then_present();
// When the next present is due (machine::forever when nothing is pending).
uint64_t next_present_due_us();

}  // namespace pc::detail
