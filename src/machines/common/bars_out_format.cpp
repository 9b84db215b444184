/*
 * Builds the bytes of one frame in the chosen format and matches format names with enum values.
 * encode_frame picks the layout: json and wled have builders of their own, and the multi-byte
 * binary fields go through the put_ helpers, which write the low byte first on any host. Nothing
 * is kept between calls; the wled counter lives with the caller, who must pass the same one for
 * each packet of a stream.
 */
#include "machines/common/bars_out_format.h"

#include <cmath>
#include <cstring>

namespace common {

namespace {

// Indexed by the mode number itself, 1 to 7; slot 0 only fills the gap.
constexpr const char* mode_names[8] = {"",       "Normal",  "Voice Analyzer", "Bass/C/Treble",
                                       "Center", "Inverse", "Raw Sinus",      "3D Grid Plot"};

// Rounds to nearest, halves away from zero: 0.5 of 255 is 127.5 and gives 128. There is no clamp,
// so a level must lie in 0 to 1 for the result to stay within max.
long scaled(double level, long max) { return std::lround(level * double(max)); }

void put_u16(std::string& out, unsigned v) {
  out += char(v & 0xff);
  out += char((v >> 8) & 0xff);
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Copies the bit pattern, so 1.0f (0x3f800000) goes out as 00 00 80 3f.
void put_float(std::string& out, float v) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(out, bits);
}

template <typename Container>
void json_levels(std::string& out, const char* key, const Container& levels, int max) {
  out += ",\"";
  out += key;
  out += "\":[";
  bool first = true;
  for (double level : levels) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(scaled(level, max));
  }
  out += ']';
}

// Label texts hold only digits, letters, '.' and no character JSON escapes.
std::string json_frame(const BarsFrame& f, int max) {
  std::string out = "{\"frame\":" + std::to_string(f.number) + ",\"t_ms\":" + std::to_string(f.t_ms);
  out += ",\"mode\":" + std::to_string(f.mode) + ",\"mode_name\":\"";
  out += f.mode >= 1 && f.mode <= 7 ? mode_names[f.mode] : "";
  out += "\",\"range\":" + std::to_string(f.range) + ",\"labels\":";
  if (f.labels == nullptr) {
    out += "null";
  } else {
    out += '[';
    // A non-null labels must hold 14 entries, however many bars the frame has.
    for (int i = 0; i < 14; ++i) out += std::string(i ? "," : "") + "\"" + f.labels[i] + "\"";
    out += ']';
  }
  out += ",\"clip\":";
  out += f.clip ? "true" : "false";
  out += ",\"max\":" + std::to_string(max);
  json_levels(out, "bars", f.bars, max);
  if (f.peaks.empty())
    out += ",\"peaks\":null";
  else
    json_levels(out, "peaks", f.peaks, max);
  json_levels(out, "bands", f.bands, max);
  out += "}\n";
  return out;
}

std::string wled_packet(const BarsFrame& f, uint8_t counter) {
  // The length is passed because the literal contains NUL bytes, where a plain C string would end.
  std::string out("00002\0\0\0", 8);  // header with its terminator, then two bytes of gap
  put_float(out, f.wled.sample_raw);
  put_float(out, f.wled.sample_smth);
  out += char(f.wled.sample_peak ? 1 : 0);
  out += char(counter);
  for (uint8_t v : f.wled.fft) out += char(v);
  // Brings the next float to offset 36 when fft holds 16 bytes; the packet then comes to 44,
  // wled_packet_size.
  out += std::string(2, '\0');
  put_float(out, f.wled.magnitude);
  put_float(out, f.wled.major_peak);
  return out;
}

}  // namespace

// Compares against bars_format_name so the two directions cannot disagree; a new format must join
// this list too.
std::optional<BarsFormat> bars_format_named(const std::string& name) {
  for (BarsFormat f : {BarsFormat::ascii, BarsFormat::bin8, BarsFormat::bin16, BarsFormat::bin16m,
                       BarsFormat::json, BarsFormat::wled})
    if (name == bars_format_name(f)) return f;
  return std::nullopt;
}

const char* bars_format_name(BarsFormat format) {
  switch (format) {
    case BarsFormat::ascii:
      return "ascii";
    case BarsFormat::bin8:
      return "bin8";
    case BarsFormat::bin16:
      return "bin16";
    case BarsFormat::bin16m:
      return "bin16m";
    case BarsFormat::json:
      return "json";
    case BarsFormat::wled:
      return "wled";
  }
  return "";
}

std::string encode_frame(const BarsFrame& frame, BarsFormat format, int bars_max, uint8_t& counter) {
  std::string out;
  switch (format) {
    case BarsFormat::ascii:
      for (double level : frame.bars) out += std::to_string(scaled(level, bars_max)) + ';';
      out += '\n';
      break;
    case BarsFormat::bin8:
      for (double level : frame.bars) out += char(scaled(level, 255));
      break;
    case BarsFormat::bin16m:
      out.append(bin16m_marker, 4);
      put_u32(out, uint32_t(frame.number));
      // bin16m is bin16 behind an eight-byte header, so it shares the loop below.
      [[fallthrough]];
    case BarsFormat::bin16:
      for (double level : frame.bars) put_u16(out, unsigned(scaled(level, 65535)));
      break;
    case BarsFormat::json:
      out = json_frame(frame, bars_max);
      break;
    case BarsFormat::wled:
      out = wled_packet(frame, counter++);
      break;
  }
  return out;
}

}  // namespace common
