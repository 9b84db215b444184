/*
 * Builds the escaped, quoted and shortened copy of a text, one input byte at a time.
 */
#include "machines/sources/quoted.h"

namespace sources {

std::string quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "'";
  // The limit counts input bytes, so 40 unprintable ones still grow to 160 characters.
  for (std::size_t i = 0; i < text.size() && i < quoted_length; ++i) {
    // Unsigned, so bytes from 0x80 up compare as large and c >> 4 stays within hex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > quoted_length) out += "...";
  return out + "'";
}

}  // namespace sources
