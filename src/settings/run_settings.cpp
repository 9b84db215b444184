/*
 * Lays the run's own values over the record once the file's are in it, and lifts them off for the
 * moment in which the file's text is made.
 */
#include "settings/run_settings.h"

#include <vector>

#include "pc/run_settings.h"
#include "settings/key_match.h"
#include "settings/setting_keys.h"
#include "settings/settings_text.h"

namespace settings {

namespace {

struct Laid {
  int16_t* field;
  int16_t before;  // the file's value (or the default)
  int16_t value;   // the run's value
};

std::vector<Laid>& laid() {
  static std::vector<Laid> fields;
  return fields;
}

}  // namespace

void apply_run_settings() {
  laid().clear();
  for (const std::string& line : pc::run_settings()) {
    for (const SettingKey& key : setting_keys) {
      const auto value = match_setting(line.c_str(), key.reader_key);
      if (!value) continue;
      Laid* known = nullptr;
      for (Laid& l : laid())
        if (l.field == key.field) known = &l;
      if (known == nullptr) known = &laid().emplace_back(Laid{key.field, *key.field, *value});
      known->value = *value;
      *key.field = *value;
    }
  }
}

std::string format_settings_for_file() {
  std::vector<int16_t> now;
  for (Laid& l : laid()) {
    now.push_back(*l.field);
    // A field changed since, say from 80 to 60, is written as 60.
    if (*l.field == l.value) *l.field = l.before;
  }
  std::string text = format_settings();
  for (std::size_t i = 0; i < laid().size(); ++i) *laid()[i].field = now[i];
  return text;
}

}  // namespace settings
