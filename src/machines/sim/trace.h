// The trace: one JSON object per processed frame, keys in a fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace sim {

constexpr int trace_columns = 639;

// {"frame":N,"t_ms":T,"mode":..,"menu":..,"help":..,"bands":[14],"bars":[14],
//  "bg":[r,g,b],"clip":..,"windfunc":..,"ys":..,"bar_range":..[,"cols":[639]]}
// followed by a newline.
std::string trace_line(uint64_t frame, const machine::FrameReport& report, bool with_cols);

}  // namespace sim
