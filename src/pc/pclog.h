// A log of what the program asked of the platform (mixer levels, pictures, kit
// calls), for tormeld-sim --pclog and tests. Off unless a sink is set.
#pragma once

#include <functional>
#include <string_view>

namespace pc {
void set_log_sink(std::function<void(std::string_view line)> sink);
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace pc
