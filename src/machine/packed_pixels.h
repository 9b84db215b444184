// Colour indices 0..15 kept two to a byte, the left pixel of each pair in the
// low four bits: a copy of the screen in half the memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace machine {

constexpr std::size_t packed_row_bytes = screen_width / 2;
constexpr std::size_t packed_screen_bytes = packed_row_bytes * screen_height;

// pixels is even in each of these.
void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels);
void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels);
// Whether the indices equal their packed copy.
bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels);
// Where the indices differ from their packed copy, 32 at a time: bit i of
// differing[k] is set where index 32 k + i does (pixels a multiple of 32).
void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing);

// The same on each path the functions above choose from (by the CPU's
// features), for tests: without SIMD instructions, and with SSE2 where the
// build has it.
namespace packed_scalar {
void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels);
void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels);
bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels);
void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing);
}  // namespace packed_scalar

#if defined(__SSE2__)
namespace packed_sse2 {
void pack_pixels(const uint8_t* indices, uint8_t* packed, std::size_t pixels);
void unpack_pixels(const uint8_t* packed, uint8_t* indices, std::size_t pixels);
bool same_as_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels);
void differing_from_packed(const uint8_t* indices, const uint8_t* packed, std::size_t pixels,
                           uint32_t* differing);
}  // namespace packed_sse2
#endif

}  // namespace machine
