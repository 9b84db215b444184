#include "settings/key_match.h"

#include <algorithm>

namespace settings {

namespace {

// White space of the C locale, whatever the locale or the sign of char.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
const char* skip_space(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

constexpr int32_t saturation = 32768;  // one past INT16_MAX, so that -32768 stays exact

}  // namespace

std::optional<int16_t> match_setting(const char* line, const char* key) {
  const char* p = line;
  for (const char* k = key; *k != '\0'; ++k) {
    if (*k == ' ') {
      p = skip_space(p);
    } else if (*p == *k) {
      ++p;
    } else {
      return std::nullopt;
    }
  }
  if (*p != ':') return std::nullopt;
  p = skip_space(p + 1);

  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!is_digit(*p)) return std::nullopt;

  int32_t magnitude = 0;
  for (; is_digit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), saturation);
  const int32_t value = negative ? -magnitude : std::min(magnitude, saturation - 1);
  return static_cast<int16_t>(value);
}

}  // namespace settings
