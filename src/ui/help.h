// The help panel.
#pragma once

namespace ui {
void show_help();
// The five lines of the panel, 78 characters each.
extern const char* const help_lines[5];
}  // namespace ui
