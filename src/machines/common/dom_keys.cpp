/*
 * Translates a browser key by looking its name up in a table first and treating it as a typed
 * character only when no name matches.
 */
#include "machines/common/dom_keys.h"

#include <cstring>

#include "machines/common/dos_keys.h"

namespace common {

namespace {

struct NamedKey {
  const char* name;  // KeyboardEvent.key
  HostKey key;
};

constexpr NamedKey named_keys[] = {
    {"Enter", HostKey::enter},
    {"Escape", HostKey::escape},
    {"Backspace", HostKey::backspace},
    {"Tab", HostKey::tab},
    {"ArrowUp", HostKey::up},
    {"ArrowDown", HostKey::down},
    {"ArrowLeft", HostKey::left},
    {"ArrowRight", HostKey::right},
    {"Home", HostKey::home},
    {"End", HostKey::end},
    {"PageUp", HostKey::page_up},
    {"PageDown", HostKey::page_down},
    {"Insert", HostKey::insert},
    {"Delete", HostKey::delete_key},
    {"F1", HostKey::f1},
    {"F2", HostKey::f2},
    {"F3", HostKey::f3},
    {"F4", HostKey::f4},
    {"F5", HostKey::f5},
    {"F6", HostKey::f6},
    {"F7", HostKey::f7},
    {"F8", HostKey::f8},
    {"F9", HostKey::f9},
    {"F10", HostKey::f10},
};

}  // namespace

int dos_code_of_dom_key(const DomKey& key) {
  if (key.key == nullptr || key.meta) return 0;
  // A listed key keeps its Ctrl variant, so Ctrl with ArrowLeft gives 256 + 115 = 371, but Alt
  // makes it 0.
  for (const NamedKey& named : named_keys)
    if (std::strcmp(key.key, named.name) == 0) return key.alt ? 0 : dos_code(named.key, key.ctrl);
  // A character: its name is the one character it types.
  if (key.ctrl || key.alt || key.key[0] == '\0' || key.key[1] != '\0') return 0;
  const std::vector<int> codes = dos_codes_of_text(key.key);
  // A single control byte passes the length test but yields no code, hence the size check.
  return codes.size() == 1 ? codes[0] : 0;
}

}  // namespace common
