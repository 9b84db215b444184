/*
 * Turns outside text into a printable form by walking its bytes and escaping what a terminal could
 * act on. quoted() judges single bytes, so its result is plain ASCII, and it cuts long text.
 * printable() keeps the whole text and asks utf8_length() which multi-byte sequences may pass
 * unchanged.
 */
#include "machines/common/quoted.h"

namespace common {

namespace {

constexpr char hex[] = "0123456789abcdef";

void escape_byte(std::string& out, unsigned char c) {
  if (c == '\\') {
    out += "\\\\";
  } else if (c == '\n') {
    out += "\\n";
  } else if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  }
}

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4), 0 when none starts there.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  unsigned lowest = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, and a lead above 0xf4 would pass 0x10ffff.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2, lowest = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3, lowest = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // Keeps the lead byte's payload bits. For n = 2 the mask is 0x1f, so 0xc3 0xa9 gives 3 << 6 |
  // 0x29 = 0xe9.
  unsigned code = c & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    code = code << 6 | (next & 0x3f);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  if (code < lowest || code > 0x10ffff || surrogate) return 0;
  return n;
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "'";
  // The limit counts bytes of the input: a \xHH escape adds four characters but counts as one.
  for (std::size_t i = 0; i < text.size() && i < quoted_length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\'') {
      out += "\\'";
    } else if (c == '\\' || c < 0x20 || c >= 0x7f) {
      escape_byte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > quoted_length) out += "...";
  return out + "'";
}

std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 0;
    // U+0080..U+009F, the C1 controls, are 0xc2 0x80..0x9f.
    const bool c1 = n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
    if (n == 0 || c1) {
      // A C1 control is escaped as both its bytes; of a malformed sequence only the first byte is
      // taken, and the next is examined afresh.
      for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
        escape_byte(out, static_cast<unsigned char>(text[i + k]));
      i += c1 ? 2 : 1;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace common
