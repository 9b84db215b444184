// The spectrum cursor of the Voice Analyzer view and its readout.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ui {
extern int16_t global_x;
extern double amp, db, phase;
extern int16_t cursor_bin;  // the cursor loop's bin, for its caller to remove the line
void highlight(int16_t bin);
void dehighlight(int16_t bin);
void update_display(int16_t bin);
// The four texts of the readout strip for the bin, from amp, db and phase.
std::array<std::string, 4> readout_texts(int16_t bin);
// Steps the cursor until Space or Escape (or the Unfreeze button when active);
// returns true when Escape ended it. The cursor line is left on the screen.
bool cursor_loop(bool unfreeze_active);
// The index m into the column tables of the columns that show the bin; the
// cursor line lies in screen column m + 1.
int cursor_column(int16_t bin);
}  // namespace ui
