// The frozen display.
#pragma once

#include <cstdint>

namespace ui {
void frys_graf();
}  // namespace ui
