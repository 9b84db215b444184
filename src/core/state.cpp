/*
 * Defines the core's shared variables once, with the values they hold before start-up runs.
 */
#include "core/state.h"

namespace core {

const Rgb background = {0, 0, 10};
const Rgb graph = {30, 35, 60};
const Rgb label = {50, 20, 45};
const Rgb text = {55, 55, 25};

int16_t avslutt = 0;
std::atomic<int16_t> record_buffer{0};
int16_t process_buffer = 0;
int16_t queue_buffer = 0;
int16_t soyle_tmp[639];
int16_t stolpe[16];
int16_t nullstill = 0;
int16_t blinkflag = 0;
int16_t bass_flash = 0, treble_flash = 0, clipping = 0;
// graf1 alone starts set, which keeps the rule that exactly one mode flag is on.
int16_t graf1 = 1, graf2 = 0, graf3 = 0, graf4 = 0, graf5 = 0, graf6 = 0, graf7 = 0;
int16_t auxvol = 100, micvol = 100;
int16_t saved_mixer_0_6 = 0, saved_mixer_0_13 = 0;

}  // namespace core
