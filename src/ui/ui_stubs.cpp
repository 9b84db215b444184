// Placeholder: replaced by the user interaction.
#include "pc/image.h"
#include "ui/bitmaps.h"
#include "ui/cursor.h"
#include "ui/freeze.h"
#include "ui/help.h"
#include "ui/keyboard.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"

namespace ui {
// 0 is the value for Escape, so any key handled here asks for the program to end.
int16_t process_input() { return 0; }
void cleanup_vga() {}
void setup_vga() {}
// Both stay 0, as nothing here changes them: to callers, neither menu nor help is up.
int16_t meny_on_off = 0, help_on_off = 0;
void init_meny() {}
void redraw_menu_buttons() {}
void slett_knapper() {}
// 1 means the click did more than close the help panel.
int16_t mus_meny() { return 1; }
void frys_graf() {}
void sf_box(int16_t, int16_t, int16_t, int16_t) {}
void show_help() {}
int16_t global_x = 1;
double amp = 0, db = 0, phase = 0;
void highlight(int16_t) {}
void dehighlight(int16_t) {}
void update_display(int16_t) {}
// false is the answer for leaving the loop without Escape.
bool cursor_loop(bool) { return false; }

namespace bitmaps {
namespace {
// Images are cached by width, which must lie in 0 to 699; a repeated width returns the same block.
// The blocks are not freed, so the data pointers taken below stay valid for the whole run.
const pc::ImageBytes& blank(int w, int h) {
  static pc::ImageBytes* images[700] = {};
  pc::ImageBytes*& slot = images[w];
  // Each pixel is colour 0.
  if (!slot) slot = new pc::ImageBytes(pc::make_image(w, h, [](int, int) { return 0; }));
  return *slot;
}
}  // namespace
const void* const meny_del1 = blank(640, 48).data();
const void* const meny_del2 = blank(640, 32).data();
const void* const red_button = blank(8, 8).data();
const void* const white_button = blank(8, 8).data();
// The slider code counts on these widths, 7 for the knob and 4 for the track piece, to cover a
// moved knob's old place.
const void* const pic_button = blank(7, 7).data();
const void* const pic_button2 = blank(4, 7).data();
const void* const pic_hamming = blank(91, 52).data();
// Copies a pointer set at start-up, so pic_hamming has to be defined above its aliases.
const void* const pic_hanning = pic_hamming;
const void* const pic_black = pic_hamming;
const void* const pic_gauss = pic_hamming;
const void* const pic_parzen = pic_hamming;
const void* const pic_rect = pic_hamming;
const void* const pic_welch = blank(79, 34).data();
const void* const pic_unfreeze = blank(118, 9).data();
const void* const pic_fill = blank(59, 7).data();
const void* const pic_depth = blank(77, 9).data();
const void* const pic_color = blank(37, 7).data();
const void* const pic_grid_vanlig = blank(10, 10).data();
const void* const pic_grid_parabel = blank(14, 10).data();
const void* const pic_grid_hyperbel = pic_grid_parabel;
const void* const pic_help = blank(39, 9).data();
}  // namespace bitmaps
}  // namespace ui
