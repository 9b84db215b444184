// Outside text (names from a file, the command line or an audio server) made
// safe for a message on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace common {

constexpr std::size_t quoted_length = 40;  // characters of the text shown at most

// 'text' with control characters, bytes outside ASCII, quotes and backslashes
// escaped (\n, \t, \xHH, \', \\), cut after `quoted_length` characters with
// "..." after it.
std::string quoted(std::string_view text);

// text whole, with control characters (C0, DEL and C1), bytes that are not
// UTF-8 and backslashes escaped (\n, \t, \r, \xHH, \\); other UTF-8 is kept.
std::string printable(std::string_view text);

}  // namespace common
