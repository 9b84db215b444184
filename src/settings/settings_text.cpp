#include "settings/settings_text.h"

#include "settings/key_match.h"
#include "settings/setting_keys.h"

namespace settings {

bool read_settings(std::FILE* file) {
  char line[200];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    for (const SettingKey& key : setting_keys)
      if (const auto value = match_setting(line, key.reader_key)) *key.field = *value;
  }
  return std::ferror(file) == 0;
}

std::string format_settings() {
  std::string text;
  for (const SettingKey& key : setting_keys)
    text += std::string(key.writer_key) + ": " + std::to_string(*key.field) + "\n";
  return text;
}

}  // namespace settings
