/*
 * Holds the key code table and the small functions that turn a host key, typed text or a finished
 * code into what the program reads.
 */
#include "machines/common/dos_keys.h"

namespace common {

namespace {
// Starting at 256 keeps scan codes apart from character codes: up is 256 + 72 = 328, while 72
// alone is the letter H.
constexpr int ext(int scan) { return 256 + scan; }
}  // namespace

const DosKey dos_keys[25] = {
    {HostKey::enter, 13, 13},
    {HostKey::escape, 27, 27},
    {HostKey::backspace, 8, 8},
    {HostKey::tab, 9, 9},
    {HostKey::up, ext(72), ext(72)},
    {HostKey::down, ext(80), ext(80)},
    {HostKey::left, ext(75), ext(115)},
    {HostKey::right, ext(77), ext(116)},
    {HostKey::home, ext(71), ext(71)},
    {HostKey::end, ext(79), ext(79)},
    {HostKey::page_up, ext(73), ext(73)},
    {HostKey::page_down, ext(81), ext(81)},
    {HostKey::insert, ext(82), ext(82)},
    {HostKey::delete_key, ext(83), ext(83)},
    {HostKey::f1, ext(59), ext(59)},
    {HostKey::f2, ext(60), ext(60)},
    {HostKey::f3, ext(61), ext(61)},
    {HostKey::f4, ext(62), ext(62)},
    {HostKey::f5, ext(63), ext(63)},
    {HostKey::f6, ext(64), ext(64)},
    {HostKey::f7, ext(65), ext(65)},
    {HostKey::f8, ext(66), ext(66)},
    {HostKey::f9, ext(67), ext(67)},
    {HostKey::f10, ext(68), ext(68)},
    {HostKey::f12, ext(134), ext(134)},
};

int dos_code(HostKey key, bool ctrl) {
  // The enum value is the row index and the key field is not checked, so a new HostKey needs its
  // row at the same position and a larger array size.
  const DosKey& row = dos_keys[static_cast<int>(key)];
  return ctrl ? row.ctrl_code : row.code;
}

std::vector<int> dos_codes_of_text(const char* utf8) {
  std::vector<int> codes;
  for (const char* c = utf8; *c != '\0'; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    // Bytes of 128 and up are dropped one by one, so an accented letter in UTF-8 leaves nothing
    // behind; control characters go too.
    if (byte >= 32 && byte < 127) codes.push_back(byte);
  }
  return codes;
}

machine::Event key_event(int dos_code) {
  machine::Event event;
  event.kind = machine::Event::Kind::key;
  event.key = dos_code;
  return event;
}

}  // namespace common
