/*
 * Folds one key's console reads into one number: 0 then 72 gives 328.
 */
#include "ui/key_input.h"

#include <cctype>

#include "pc/console.h"

namespace ui {

int read_key() {
  int c = std::toupper(getch());
  if (c == 0) return 256 + getch();
  return c;
}

}  // namespace ui
