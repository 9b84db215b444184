// Reading one command key from the console.
#pragma once

namespace ui {

enum key_code {
  key_escape = 27,
  key_space = 32,
  key_f1 = 256 + 59,
  key_up = 256 + 72,
  key_left = 256 + 75,
  key_right = 256 + 77,
  key_down = 256 + 80,
  key_ctrl_left = 256 + 115,
  key_ctrl_right = 256 + 116,
};

// One key, upper-cased; an extended key (read as 0) is 256 + its scan code.
int read_key();

}  // namespace ui
