// Text from a file or the command line quoted for a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace sources {

constexpr std::size_t quoted_length = 40;  // characters of the text shown at most

// 'text' with control characters, bytes outside ASCII, quotes and backslashes
// escaped (\n, \t, \xHH, \', \\), cut after `quoted_length` characters with
// "..." after it.
std::string quoted(std::string_view text);

}  // namespace sources
