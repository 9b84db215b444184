#include "settings/setting_keys.h"

#include <algorithm>

#include "settings/settings_record.h"

namespace settings {

using enum OutOfRange;

const std::array<SettingKey, 14> setting_keys = {{
    // No mode selected: every frame runs and draws nothing until a mode is chosen.
    {"Graph type", "Graph type", &fgraf, 1, 1, 7, keep, 0},
    {"Scale", "Scale", &fscale, 1, 1, 21, clamp, 0},
    {"Auxvol", "Auxvol", &fauxvol, 100, 0, 100, clamp, 0},
    {"Micvol", "Micvol", &fmicvol, 100, 0, 100, clamp, 0},
    // An unknown window computes Hamming and shows no preview.
    {"Window", "Window", &fwindfunc, 1, 0, 6, keep, 0},
    // A colour choice outside the table shows as choice 10.
    {"Barcolor", "Barcolor", &fstolpe_farge, 0, 0, 10, keep, 0},
    {"Peekcolor", "Peekcolor", &fpeek_farge, 9, 0, 10, keep, 0},
    {"Grid color", "Gridcolor", &fgrid_farge, 1, 0, 10, keep, 0},
    {"Label color", "Label color", &flabel_farge, 9, 0, 10, keep, 0},
    {"Disco lights ON/OFF", "Disco lights ON/OFF", &fdisco, 0, INT16_MIN, INT16_MAX, keep, 0},
    // An unknown flash type is no flash; an unknown grid type leaves the type as it was;
    // an unknown range leaves the band table as it was and draws no bar names.
    {"Flash type", "Flash type", &fflash, 0, 0, 3, keep, 0},
    {"Grid depth", "Grid depth", &fgrid_dybde, 10, 1, 50, clamp, 0},
    {"Grid type", "Grid type", &fgrid_type, 1, 1, 3, keep, 0},
    {"Spectrum range", "Spectrum range", &fbar_range, 1, 1, 5, keep, 0},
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
