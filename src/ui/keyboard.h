// Single-key commands.
#pragma once

#include <cstdint>

namespace ui {
int16_t process_input();  // 0 for Escape (end the program), else 1
void cleanup_vga();       // plane write mask to all four planes
void setup_vga();         // hook, no effect
}  // namespace ui
