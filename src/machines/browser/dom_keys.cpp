/*
 * Maps a key as the browser names it to the code a DOS program would read, with 0 for no code. The
 * lookup tries the table of named keys first and then single printable characters, and a Meta
 * combination is refused before either.
 */
#include "machines/browser/dom_keys.h"

#include <cstring>

namespace browser {

namespace {

struct NamedKey {
  const char* name;
  int code;
  int ctrl_code;
};

// Extended keys are 256 plus the scan code; of these only the left and right arrows change with
// Ctrl, from 75 to 115 and from 77 to 116.
constexpr NamedKey named_keys[] = {
    {"Enter", 13, 13},
    {"Escape", 27, 27},
    {"Backspace", 8, 8},
    {"Tab", 9, 9},
    {"ArrowUp", 256 + 72, 256 + 72},
    {"ArrowDown", 256 + 80, 256 + 80},
    {"ArrowLeft", 256 + 75, 256 + 115},
    {"ArrowRight", 256 + 77, 256 + 116},
    {"Home", 256 + 71, 256 + 71},
    {"End", 256 + 79, 256 + 79},
    {"PageUp", 256 + 73, 256 + 73},
    {"PageDown", 256 + 81, 256 + 81},
    {"Insert", 256 + 82, 256 + 82},
    {"Delete", 256 + 83, 256 + 83},
    {"F1", 256 + 59, 256 + 59},
    {"F2", 256 + 60, 256 + 60},
    {"F3", 256 + 61, 256 + 61},
    {"F4", 256 + 62, 256 + 62},
    {"F5", 256 + 63, 256 + 63},
    {"F6", 256 + 64, 256 + 64},
    {"F7", 256 + 65, 256 + 65},
    {"F8", 256 + 66, 256 + 66},
    {"F9", 256 + 67, 256 + 67},
    {"F10", 256 + 68, 256 + 68},
};

}  // namespace

int dos_code_of_dom_key(const DomKey& key) {
  if (key.key == nullptr) return 0;
  if (key.meta) return 0;
  for (const NamedKey& named : named_keys) {
    if (std::strcmp(key.key, named.name) != 0) continue;
    if (key.alt) return 0;
    return key.ctrl ? named.ctrl_code : named.code;
  }
  const unsigned char first = static_cast<unsigned char>(key.key[0]);
  if (first >= 32 && first < 127 && key.key[1] == '\0' && !key.ctrl && !key.alt) return first;
  return 0;
}

}  // namespace browser
