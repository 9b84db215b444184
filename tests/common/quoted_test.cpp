/*
 * Runs the two text escapers over fixed tables and compares the exact output, so the tables serve
 * as a list of what each one escapes. quoted() adds single quotes, writes non-ASCII bytes as hex
 * and cuts long text, while printable() adds no quotes, keeps valid UTF-8 and leaves 100
 * characters uncut.
 */
#include "machines/common/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, EscapesAndCutsForAOneLineMessage) {
  // The cut counts the text without its quotes: 45 characters give the first 40, then three dots,
  // then the closing quote.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "'plain'"},
      {"it's a\\b", "'it\\'s a\\\\b'"},
      {"\x1b]0;owned\x07", "'\\x1b]0;owned\\x07'"},
      {"tab\tline\nend\r", "'tab\\tline\\nend\\r'"},
      {"caf\xc3\xa9", "'caf\\xc3\\xa9'"},
      {std::string(45, 'x'), "'" + std::string(40, 'x') + "...'"},
  };
  for (const auto& [text, out] : cases) EXPECT_EQ(common::quoted(text), out) << text;
}

TEST(Printable, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  // A backslash is doubled so that text holding a literal \n cannot look like an escaped newline.
  // Invalid UTF-8 is escaped byte by byte: the overlong c0 af and the surrogate ed a0 80 come out
  // as two and three escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"Monitor of Built-in Audio", "Monitor of Built-in Audio"},
      {"Monitor of \x1b]0;owned\x07", "Monitor of \\x1b]0;owned\\x07"},
      {"a\nb\tc\rd\x7f", "a\\nb\\tc\\rd\\x7f"},
      {"back\\slash 'quoted'", "back\\\\slash 'quoted'"},
      {"Haut-parleurs int\xc3\xa9gr\xc3\xa9s \xe2\x80\x94 \xf0\x9f\x8e\xa7",
       "Haut-parleurs int\xc3\xa9gr\xc3\xa9s \xe2\x80\x94 \xf0\x9f\x8e\xa7"},
      {"csi \xc2\x9b"
       "31m",
       "csi \\xc2\\x9b31m"},                 // U+009B, a C1 control
      {"nbsp \xc2\xa0.", "nbsp \xc2\xa0."},  // U+00A0 is printable
      {"bad \xff \xc3 \xc0\xaf \xed\xa0\x80", "bad \\xff \\xc3 \\xc0\\xaf \\xed\\xa0\\x80"},  // not UTF-8
      {"cut \xe2\x80", "cut \\xe2\\x80"},
      {std::string(100, 'x'), std::string(100, 'x')},
  };
  for (const auto& [text, out] : cases) EXPECT_EQ(common::printable(text), out) << text;
}

}  // namespace
