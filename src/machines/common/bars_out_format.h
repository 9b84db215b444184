// The byte formats of the bar outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machines/common/bars_out_values.h"

namespace common {

enum class BarsFormat { ascii, bin8, bin16, bin16m, json, wled };

std::optional<BarsFormat> bars_format_named(const std::string& name);
const char* bars_format_name(BarsFormat format);

constexpr char bin16m_marker[4] = {'T', 'M', 'B', 'F'};
constexpr std::size_t wled_packet_size = 44;

// One frame in a format. `bars_max` scales ascii and json; `counter` is the
// WLED packet counter, stepped by each wled packet.
std::string encode_frame(const BarsFrame& frame, BarsFormat format, int bars_max, uint8_t& counter);

}  // namespace common
