/*
 * Runs single lines of settings text through settings::match_setting and compares the result with
 * the expected number or with nothing. One parameterized test serves three tables: how the key
 * text must agree, how the number after the colon is read, and what becomes of numbers too large
 * for 16 bits. A new rule needs only a new row.
 */
#include "settings/key_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct MatchCase {
  std::string line;
  const char* key;
  // Empty means the line gives no value, which differs from 0: "Scale: 0x10" reads as 0, "Scale:"
  // as nothing.
  std::optional<int16_t> value;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of MatchCase.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << '"' << c.line << "\" against \"" << c.key << '"';
}

class MatchSetting : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchSetting, ReadsTheValueOrNothing) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(settings::match_setting(c.line.c_str(), c.key), c.value);
}

// Blanks within the key may be missing or repeated, but one before the key or before the colon
// spoils the match, as does a change of case. Byte 0xA0 is no blank here. Its literal is split
// because the c of "color" is a hex digit and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(KeyText, MatchSetting,
                         testing::Values(MatchCase{"Graph type: 3\n", "Graph type", 3},
                                         MatchCase{"Graphtype:3", "Graph type", 3},
                                         MatchCase{"Graph \t  type: 3", "Graph type", 3},
                                         MatchCase{"Gridcolor: 5\r\n", "Grid color", 5},
                                         MatchCase{"DiscolightsON/OFF:1", "Disco lights ON/OFF", 1},
                                         MatchCase{"graph type: 3", "Graph type", std::nullopt},
                                         MatchCase{" Graph type: 3", "Graph type", std::nullopt},
                                         MatchCase{"\tScale: 3", "Scale", std::nullopt},
                                         MatchCase{"Scale : 3", "Scale", std::nullopt},
                                         MatchCase{"Scal: 3", "Scale", std::nullopt},
                                         MatchCase{"Scale 3", "Scale", std::nullopt},
                                         MatchCase{"", "Scale", std::nullopt},
                                         MatchCase{"Grid depth: 7", "Grid color", std::nullopt},
                                         MatchCase{"Grid\xa0"
                                                   "color: 5",
                                                   "Grid color", std::nullopt},
                                         MatchCase{"Sc\xe5le: 5", "Scale", std::nullopt}));

// After optional blanks and at most one sign, digits are read up to the first other character:
// 12.9 gives 12, and 0x10 stops at the x with 0. Leading zeros do not count towards overflow.
INSTANTIATE_TEST_SUITE_P(
    Value, MatchSetting,
    testing::Values(MatchCase{"Scale:7", "Scale", 7}, MatchCase{"Scale:  \t 7", "Scale", 7},
                    MatchCase{"Scale: +7", "Scale", 7}, MatchCase{"Scale: -7", "Scale", -7},
                    MatchCase{"Scale: -0", "Scale", 0}, MatchCase{"Scale: 12abc", "Scale", 12},
                    MatchCase{"Scale: 12.9", "Scale", 12}, MatchCase{"Scale: 4 5", "Scale", 4},
                    MatchCase{"Scale: 0000000000000000000042", "Scale", 42},
                    MatchCase{"Scale:", "Scale", std::nullopt}, MatchCase{"Scale: \n", "Scale", std::nullopt},
                    MatchCase{"Scale: abc", "Scale", std::nullopt},
                    MatchCase{"Scale: -", "Scale", std::nullopt},
                    MatchCase{"Scale: - 5", "Scale", std::nullopt},
                    MatchCase{"Scale: +-5", "Scale", std::nullopt}, MatchCase{"Scale: 0x10", "Scale", 0}));

// Values stop at the nearest limit instead of wrapping: 65537 and 4294967297 would both wrap to 1
// but give 32767. The longest rows exceed 64 bits too.
INSTANTIATE_TEST_SUITE_P(
    BeyondSixteenBits, MatchSetting,
    testing::Values(MatchCase{"Scale: 32767", "Scale", 32767}, MatchCase{"Scale: 32768", "Scale", 32767},
                    MatchCase{"Scale: -32768", "Scale", -32768}, MatchCase{"Scale: -32769", "Scale", -32768},
                    MatchCase{"Scale: 65537", "Scale", 32767}, MatchCase{"Scale: 4294967297", "Scale", 32767},
                    MatchCase{"Scale: -99999999999999999999999", "Scale", -32768},
                    MatchCase{"Scale: " + std::string(180, '9'), "Scale", 32767}));

}  // namespace
