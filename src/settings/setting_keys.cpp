#include "settings/setting_keys.h"

#include <algorithm>

#include "settings/settings_file.h"

namespace settings {

using enum OutOfRange;

const std::array<SettingKey, 14> setting_keys = {{
    {"Graph type", "Graph type", &fgraf, 1, 1, 7, fallback, 1},
    {"Scale", "Scale", &fscale, 1, 1, 21, clamp, 0},
    {"Auxvol", "Auxvol", &fauxvol, 100, 0, 100, clamp, 0},
    {"Micvol", "Micvol", &fmicvol, 100, 0, 100, clamp, 0},
    // The window computed for an unknown number is Hamming, so that is what it becomes.
    {"Window", "Window", &fwindfunc, 1, 0, 6, fallback, 0},
    {"Barcolor", "Barcolor", &fstolpe_farge, 0, 0, 10, fallback, 0},
    {"Peekcolor", "Peekcolor", &fpeek_farge, 9, 0, 10, fallback, 9},
    {"Grid color", "Gridcolor", &fgrid_farge, 1, 0, 10, fallback, 1},
    {"Label color", "Label color", &flabel_farge, 9, 0, 10, fallback, 9},
    {"Disco lights ON/OFF", "Disco lights ON/OFF", &fdisco, 0, INT16_MIN, INT16_MAX, keep, 0},
    {"Flash type", "Flash type", &fflash, 0, 0, 3, fallback, 0},
    {"Grid depth", "Grid depth", &fgrid_dybde, 10, 1, 50, clamp, 0},
    {"Grid type", "Grid type", &fgrid_type, 1, 1, 3, fallback, 1},
    {"Spectrum range", "Spectrum range", &fbar_range, 1, 1, 5, fallback, 1},
}};

int16_t usable_value(const SettingKey& key) {
  const int16_t value = *key.field;
  if (value >= key.min && value <= key.max) return value;
  switch (key.rule) {
    case clamp:
      return std::clamp(value, key.min, key.max);
    case fallback:
      return key.fallback;
    case keep:
      break;
  }
  return value;
}

int16_t usable(const int16_t& field) {
  for (const SettingKey& key : setting_keys)
    if (key.field == &field) return usable_value(key);
  return field;
}

void set_defaults() {
  for (const SettingKey& key : setting_keys) *key.field = key.default_value;
}

}  // namespace settings
