// The card's mixer: a table of entries (a, b) -> level 0..100, and the two
// inputs it sets the gains of. Internal to the stand-in PC.
#pragma once

#include <cstdint>

namespace pc::mixer {

constexpr int power_on_level = 100;  // every entry, the input gains included

// Mixer entries of the card's input gains.
constexpr int gain_group = 64;
constexpr int mic_entry = 5;
constexpr int aux_left_entry = 3;
constexpr int aux_right_entry = 10;

int level(int a, int b);
void set_level(int a, int b, int level);  // clamped to 0..100

// One card sample from the inputs at the gains in force (safe on the audio
// thread): mic x level(64,5) / 100 plus the aux mono, (left x level(64,3) / 100
// + right x level(64,10) / 100) / 2, saturated to 16 bits.
int16_t card_sample(int16_t mic, int16_t aux_left, int16_t aux_right);

void reset();         // every entry back to its power-on level
void reset_driver();  // the driver present again, the calls unbound

}  // namespace pc::mixer
