// Matching one line of the settings file against one key.
#pragma once

#include <cstdint>
#include <optional>

namespace settings {

// The value of `line` read as "<key>:<number>", or nothing when it does not
// match. The line must begin with the key (case matters); each blank in the key
// matches any run of white space, including none. After the colon come optional
// white space, an optional sign and at least one decimal digit; whatever follows
// the digits is ignored. Values beyond 16 bits saturate to -32768 or 32767.
std::optional<int16_t> match_setting(const char* line, const char* key);

}  // namespace settings
