// The application core's module-level state: start-up, the frame loop and the
// block-complete callback.
#pragma once

#include <atomic>
#include <cstdint>

namespace core {

struct Rgb {
  int16_t r, g, b;
};
extern const Rgb background;  // (0, 0, 10)
extern const Rgb graph;       // (30, 35, 60)
extern const Rgb label;       // (50, 20, 45)
extern const Rgb text;        // (55, 55, 25)

extern int16_t avslutt;  // quit flag

// Shared with interrupt time: callback1 marks record_buffer full and advances it.
extern std::atomic<int16_t> record_buffer;
extern int16_t process_buffer;
extern int16_t queue_buffer;

extern int16_t soyle_tmp[639];  // display value of screen column k + 1
extern int16_t stolpe[16];      // band values, entries 1..14
extern int16_t nullstill;
extern int16_t blinkflag;
extern int16_t bass_flash, treble_flash, clipping;

// Display mode flags: exactly one is set.
extern int16_t graf1, graf2, graf3, graf4, graf5, graf6, graf7;

extern int16_t auxvol, micvol;

// Mixer levels of entries (0, 6) and (0, 13) found at start-up.
extern int16_t saved_mixer_0_6, saved_mixer_0_13;

}  // namespace core
