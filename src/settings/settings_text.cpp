#include "settings/settings_text.h"

#include <cstring>

#include "settings/key_match.h"
#include "settings/setting_keys.h"

namespace settings {

namespace {
// A UTF-8 byte order mark, as some editors put at the start of a text file.
constexpr char byte_order_mark[] = "\xef\xbb\xbf";
}  // namespace

bool read_settings(std::FILE* file) {
  char line[200];
  bool first = true;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const char* text = line;
    if (first && std::strncmp(line, byte_order_mark, 3) == 0) text += 3;
    first = false;
    for (const SettingKey& key : setting_keys)
      if (const auto value = match_setting(text, key.reader_key)) *key.field = *value;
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
