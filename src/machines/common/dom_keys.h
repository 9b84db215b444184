// Browser key names (KeyboardEvent.key) to the DOS codes the program reads.
#pragma once

namespace common {

struct DomKey {
  const char* key;  // KeyboardEvent.key
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// A character code 1..255, or 256 + scan code for extended keys; 0 for a key
// the program has no code for, or a browser shortcut (Ctrl, Alt or Meta with
// a character), which is left to the browser.
int dos_code_of_dom_key(const DomKey& key);

}  // namespace common
