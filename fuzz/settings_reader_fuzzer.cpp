// libFuzzer target for the settings file reader: any bytes must read without a
// fault, every value applied must lie in its range, and a record written out
// must read back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/setting_keys.h"
#include "settings/settings_text.h"

namespace {

using settings::setting_keys;

bool read_text(const void* data, size_t size) {
  std::FILE* file = fmemopen(const_cast<void*>(data), size, "r");
  if (file == nullptr) std::abort();
  const bool read = settings::read_settings(file);
  std::fclose(file);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen needs a buffer
  for (const auto& key : setting_keys) *key.field = 0;
  if (!read_text(data, size)) std::abort();

  for (const auto& key : setting_keys) {
    const int16_t value = settings::usable_value(key);
    if (key.rule != settings::OutOfRange::keep && (value < key.min || value > key.max)) std::abort();
  }

  int16_t read[setting_keys.size()];
  for (size_t i = 0; i < setting_keys.size(); ++i) read[i] = *setting_keys[i].field;
  const std::string text = settings::format_settings();
  for (const auto& key : setting_keys) *key.field = 12345;
  if (!read_text(text.data(), text.size())) std::abort();
  for (size_t i = 0; i < setting_keys.size(); ++i)
    if (*setting_keys[i].field != read[i]) std::abort();
  return 0;
}
