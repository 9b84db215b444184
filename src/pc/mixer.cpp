/*
 * Keeps the mixer levels in a map behind a mutex and mirrors the three input gains into atomics,
 * so that card_sample can mix without taking the lock. set_level and reset change map and mirrors
 * together under the lock, while level reads the map alone. An entry that was never set is absent
 * from the map and reads as the power-on level.
 */
#include "pc/mixer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace pc::mixer {

namespace {

std::mutex table_mutex;
std::map<std::pair<int, int>, int> table;  // entries set since power-on

// The gains read at interrupt time, mirrored from the table.
std::atomic<int> mic_gain{power_on_level};
std::atomic<int> aux_left_gain{power_on_level};
std::atomic<int> aux_right_gain{power_on_level};

std::atomic<int>* gain_of(int a, int b) {
  if (a != gain_group) return nullptr;
  if (b == mic_entry) return &mic_gain;
  if (b == aux_left_entry) return &aux_left_gain;
  if (b == aux_right_entry) return &aux_right_gain;
  return nullptr;
}

// Multiplies in 32 bits, then divides towards zero: -5 at gain 50 gives -250 / 100 = -2.
int32_t scaled(int16_t sample, int gain) { return int32_t{sample} * gain / 100; }

}  // namespace

int level(int a, int b) {
  std::lock_guard lock(table_mutex);
  auto it = table.find({a, b});
  return it == table.end() ? power_on_level : it->second;
}

void set_level(int a, int b, int new_level) {
  new_level = std::clamp(new_level, 0, 100);
  std::lock_guard lock(table_mutex);
  table[{a, b}] = new_level;
  if (std::atomic<int>* gain = gain_of(a, b)) gain->store(new_level);
}

int16_t card_sample(int16_t mic, int16_t aux_left, int16_t aux_right) {
  int32_t aux = (scaled(aux_left, aux_left_gain.load(std::memory_order_relaxed)) +
                 scaled(aux_right, aux_right_gain.load(std::memory_order_relaxed))) /
                2;
  // The halved aux sum still fits 16 bits, but adding the microphone may not: 30000 + 10000 is
  // held at 32767 instead of wrapping to a negative sample.
  int32_t sum = scaled(mic, mic_gain.load(std::memory_order_relaxed)) + aux;
  return static_cast<int16_t>(std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX));
}

void reset() {
  std::lock_guard lock(table_mutex);
  table.clear();
  mic_gain.store(power_on_level);
  aux_left_gain.store(power_on_level);
  aux_right_gain.store(power_on_level);
}

}  // namespace pc::mixer
