// Strict parsing of numbers in command-line and script text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sources {

// Digits only, no sign or spaces; nullopt when malformed or above `max`.
std::optional<uint64_t> parse_count(std::string_view text, uint64_t max = UINT64_MAX);
// A finite decimal number ("440", "0.25", "1e3").
std::optional<double> parse_decimal(std::string_view text);

}  // namespace sources
