// The help panel.
#pragma once

namespace ui {
void show_help();
}
