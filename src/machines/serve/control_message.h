// What a page sends with --serve-control: one text WebSocket message an event,
// ASCII words separated by one space.
//
//   key FLAGS NAME   a key press: FLAGS is "-" or some of c (Ctrl), a (Alt),
//                    m (Meta) in that order; NAME is KeyboardEvent.key
//                    (the rest of the message, spaces included)
//   move X Y         the pointer at screen pixel X, Y (0..639, 0..479)
//   down X Y B       button B (0 left, 1 right, 2 middle) pressed at X, Y
//   up X Y B         and released
//
// Anything else, or a message over max_control_message bytes, is ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "machine/machine.h"

namespace serve {

constexpr std::size_t max_control_message = 64;

// The event the message names, or nothing for a message to ignore.
std::optional<machine::Event> parse_control_message(std::string_view message);

}  // namespace serve
