// The interactive cursor loop over the still Voice Analyzer spectrum.
#include "core/fixed_settings.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/runtime.h"
#include "ui/cursor.h"
#include "ui/key_input.h"

namespace ui {

int16_t cursor_bin = 0;

namespace {

constexpr int16_t last_bin = core::fftlen / 2 - 1;

void move_to(int16_t bin) {
  dehighlight(cursor_bin);
  cursor_bin = bin;
  highlight(cursor_bin);
}

// The left button is held right of the cursor line: run right towards the pointer.
void drag_right() {
  mouse.Released(0);
  do {
    if (cursor_bin < last_bin) {
      move_to(int16_t(cursor_bin + 1));
      update_display(cursor_bin);
    } else {
      pc::halt();  // at the last bin: wait for the pointer or the button
    }
    mouse.Position();
  } while (!mouse.Released(0) && Mouse::x >= global_x);
}

// Held left of the line: run left until the line is less than 3 pixels right of the pointer.
void drag_left() {
  mouse.Released(0);
  do {
    if (cursor_bin > 0) {
      move_to(int16_t(cursor_bin - 1));
      update_display(cursor_bin);
    } else {
      pc::halt();  // at bin 0: wait for the pointer or the button
    }
    mouse.Position();
  } while (!mouse.Released(0) && global_x - 3 >= Mouse::x);
}

enum class KeyResult { none, moved, finish, escape };

KeyResult cursor_key(int key) {
  switch (key) {
    case key_space:
      return KeyResult::finish;
    case key_escape:
      return KeyResult::escape;
    case key_left:
      if (cursor_bin > 0) move_to(int16_t(cursor_bin - 1));
      return KeyResult::moved;
    case key_right:
      if (cursor_bin < last_bin) move_to(int16_t(cursor_bin + 1));
      return KeyResult::moved;
    case key_ctrl_left:
      move_to(int16_t(cursor_bin - 10 < 0 ? 0 : cursor_bin - 10));
      return KeyResult::moved;
    case key_ctrl_right:
      move_to(int16_t(cursor_bin + 10 > last_bin ? last_bin : cursor_bin + 10));
      return KeyResult::moved;
    default:
      return KeyResult::none;
  }
}

}  // namespace

bool cursor_loop(bool unfreeze_active) {
  cursor_bin = 0;
  for (;;) {
    bool pending = false;
    if (mouse.Pressed(0) || mouse.Pressed(1)) {
      pending = true;
      if (unfreeze_active && mouse.InBox(130, 62, 256, 79)) return false;
      if (mouse.InBox(global_x, 80, 640, 470)) drag_right();
      if (mouse.InBox(1, 80, global_x - 1, 470)) drag_left();
    }
    if (kbhit()) {
      pending = true;
      KeyResult result = cursor_key(read_key());
      if (result == KeyResult::escape) return true;
      if (result == KeyResult::finish) return false;
      if (result == KeyResult::moved) update_display(cursor_bin);
    }
    if (!pending) pc::halt();
  }
}

}  // namespace ui
