// The fourteen keys of TORMELD.INI: the reader's and the writer's key texts,
// the record field each names, its default and what a loaded value must be.
#pragma once

#include <array>
#include <cstdint>

namespace settings {

// What an out-of-range value becomes when it is applied to the working settings.
enum class OutOfRange {
  keep,      // every value is usable
  clamp,     // the nearest end of the range
  fallback,  // the key's fallback value
};

struct SettingKey {
  const char* reader_key;  // as matched on reading ("Grid color")
  const char* writer_key;  // as written ("Gridcolor")
  int16_t* field;
  int16_t default_value;  // when the file cannot be read
  int16_t min, max;       // the valid range
  OutOfRange rule;
  int16_t fallback;  // used by OutOfRange::fallback
};

// In the order of the file's lines and of the reader's patterns.
extern const std::array<SettingKey, 14> setting_keys;

// The key's current field value made valid by its range rule.
int16_t usable_value(const SettingKey& key);
// The same for a record field given by reference (one of the fourteen).
int16_t usable(const int16_t& field);

// Every record field set to its default.
void set_defaults();

}  // namespace settings
