/*
 * Checks, row by row, the key code that a browser key name and its modifiers are turned into, with
 * 0 for keys the program does not take.
 */
#include "machines/common/dom_keys.h"

#include <gtest/gtest.h>

namespace {

// A character key gives its ASCII code. Keys without a character give 256 plus their DOS extended
// code, which keeps the two kinds apart: ArrowUp is 256 + 72 = 328, while 72 alone is 'H'.
struct Case {
  const char* key;
  bool ctrl, alt, meta;
  int code;
};

constexpr Case cases[] = {
    {"a", false, false, false, 'a'},
    {"A", false, false, false, 'A'},
    {"5", false, false, false, '5'},
    {" ", false, false, false, 32},
    {"#", false, false, false, '#'},
    {"Enter", false, false, false, 13},
    {"Escape", false, false, false, 27},
    {"Backspace", false, false, false, 8},
    {"Tab", false, false, false, 9},
    {"F1", false, false, false, 256 + 59},
    {"F10", false, false, false, 256 + 68},
    {"ArrowUp", false, false, false, 256 + 72},
    {"ArrowDown", false, false, false, 256 + 80},
    {"ArrowLeft", false, false, false, 256 + 75},
    {"ArrowRight", false, false, false, 256 + 77},
    {"ArrowLeft", true, false, false, 256 + 115},
    {"ArrowRight", true, false, false, 256 + 116},
    // Left to the browser: its shortcuts, modifiers alone, keys without a code.
    {"r", true, false, false, 0},
    {"w", false, false, true, 0},
    {"F4", false, true, false, 0},
    {"Shift", false, false, false, 0},
    {"Dead", false, false, false, 0},
    {"F11", false, false, false, 0},
    {"\xc3\xa9", false, false, false, 0},  // é: not ASCII
    {"", false, false, false, 0},
};

TEST(DomKeys, BrowserKeyNamesGiveTheDosCodesOfTheDesktop) {
  // EXPECT rather than ASSERT, so one wrong row does not hide those after it.
  for (const Case& c : cases)
    EXPECT_EQ(common::dos_code_of_dom_key({c.key, c.ctrl, c.alt, c.meta}), c.code)
        << "key \"" << c.key << "\" ctrl " << c.ctrl << " alt " << c.alt << " meta " << c.meta;
}

}  // namespace
