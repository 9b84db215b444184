// Colour indices to ARGB8888 pixels through a 16-entry colour table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// out[i] = colours[indices[i] & 15] for i < count. Uses SSSE3 byte shuffles
// where the processor has them; the result is the same either way.
void indices_to_argb(const uint8_t* indices, const uint32_t colours[16], uint32_t* out, std::size_t count);

}  // namespace common
