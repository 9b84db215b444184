// DOS key codes of the keys that produce no text, as data, for every machine
// that reads a keyboard: each maps its own key names onto HostKey.
#pragma once

#include <vector>

#include "machine/machine.h"

namespace common {

enum class HostKey {
  enter,
  escape,
  backspace,
  tab,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  delete_key,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f12,
};

struct DosKey {
  HostKey key;
  int code;       // plain, and with Shift or Alt
  int ctrl_code;  // with Ctrl held
};

// One row per HostKey, in the enum's order.
extern const DosKey dos_keys[25];

// The DOS code of a key: a character code, or 256 + scan code for extended keys.
int dos_code(HostKey key, bool ctrl);

// The input event of a key with this DOS code: every machine builds its key
// events here.
machine::Event key_event(int dos_code);

// The DOS codes of typed text (ASCII characters only).
std::vector<int> dos_codes_of_text(const char* utf8);

}  // namespace common
