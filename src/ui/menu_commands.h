// What a left click does.
#pragma once

#include <cstdint>

namespace ui {
int16_t mus_meny();  // 0 when the click only closed the help panel
}
