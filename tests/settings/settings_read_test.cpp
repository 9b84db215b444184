// Reading TORMELD.INI from the working directory into the settings record.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "display/ranges.h"
#include "pc/console.h"
#include "pc/devices.h"
#include "settings/settings_file.h"
#include "settings_fixture.h"

namespace {

using settings_test::defaults;
using settings_test::Record;

// Each test writes bytes to TORMELD.INI in a fresh working directory, calls
// settings::load_from_file and compares the whole fourteen-value record, so a field changed by
// mistake fails as well as one missed. These enumerators are the indices into that record, so
// their order has to match settings::setting_keys: depth is 11 because the depth key stands
// twelfth. The tables feed one parameterised test, and their expected records start from the zeros
// that SetUp leaves. The last suite covers a path that cannot be read, where the defaults, a
// message and one key press take the place of the file.
enum Field {
  graph,
  scale,
  auxvol,
  micvol,
  window,
  bar,
  peek,
  grid_colour,
  label_colour,
  disco,
  flash,
  depth,
  grid_type,
  range
};

// The base comes in by value, so the caller's record is untouched. If a field is listed twice, the
// later pair wins.
Record zeros_with(std::initializer_list<std::pair<Field, int16_t>> changes, Record base = {}) {
  for (auto [field, value] : changes) base[field] = value;
  return base;
}

// Walks backwards from the end and appends one line at a time with its newline. The last line
// needs its newline too: "A\nB" would come out as "BA\n", two lines run together.
std::string reversed_lines(const std::string& text) {
  std::string out;
  size_t end = text.size();
  while (end > 0) {
    // The line's own newline is at end - 1, so the search starts one before it. For "A\nB\n" the
    // first round has end 4, finds the newline at 1 and copies from 2.
    size_t begin = text.rfind('\n', end - 2);
    begin = begin == std::string::npos ? 0 : begin + 1;
    out += text.substr(begin, end - begin);
    end = begin;
  }
  return out;
}

// Taking the array by reference keeps its length N, so zero bytes inside the literal survive;
// building the string from a plain pointer would stop at the first one. N - 1 drops the closing
// zero.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The text is a std::string so that it can carry zero bytes.
struct ReadCase {
  const char* name;
  std::string text;
  Record expected;
};

// googletest finds this by argument lookup and shows the case's name on a failure, in place of a
// dump of the whole struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsRead : public settings_test::InScratchDir {};

class ReadFile : public settings_test::InScratchDir, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFile, FillsTheRecordByKey) {
  dir_.write("TORMELD.INI", GetParam().text);
  settings::load_from_file();
  EXPECT_EQ(settings_test::record(), GetParam().expected);
  // The fallback to the defaults prints a message, so an empty console also proves that the file
  // itself was read. That matters for EmptyFile, which must give zeros and not the defaults.
  EXPECT_EQ(console_, "") << "a file that can be read prints nothing";
}

// The junk is exactly one piece of 199 characters long, so a key put behind it begins the second
// piece.
const std::string written = testing_support::default_settings();
const std::string long_junk(199, 'x');

// Keys are matched with their case and from the first column, while blanks inside a key and after
// the colon are free. A value without digits leaves the field as it was, so Window stays 4 after
// "four". Numbers beyond 16 bits stop at the nearest limit, 70000 becoming 32767, but a field's
// own range is not applied here: Scale 99 is stored as 99.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadFile,
    testing::Values(ReadCase{"AsWritten", written, defaults},
                    ReadCase{"CrLfLineEnds", with_crlf(written), defaults},
                    ReadCase{"ReverseOrder", reversed_lines(written), defaults},
                    ReadCase{"NoFinalLineEnd", "Scale: 4", zeros_with({{scale, 4}})},
                    ReadCase{"GridcolorAsWritten", "Gridcolor: 5\n", zeros_with({{grid_colour, 5}})},
                    ReadCase{"GridColorSpelledOut", "Grid color: 5\n", zeros_with({{grid_colour, 5}})},
                    ReadCase{"GridcolorNoBlankAfterColon", "Gridcolor:5\n", zeros_with({{grid_colour, 5}})},
                    ReadCase{"GridColorManyBlanks", "Grid    color:     5\n", zeros_with({{grid_colour, 5}})},
                    ReadCase{"LowerCaseKey", "graph type: 3\n", Record{}},
                    ReadCase{"LeadingBlank", " Graph type: 3\n", Record{}},
                    ReadCase{"LastOccurrenceWins", "Graph type: 3\nScale: 2\nGraph type: 6\n",
                             zeros_with({{graph, 6}, {scale, 2}})},
                    ReadCase{"OnlyWindow", "Window: 4\n", zeros_with({{window, 4}})},
                    ReadCase{"NotANumberChangesNothing", "Window: 4\nWindow: four\nWindow:\n",
                             zeros_with({{window, 4}})},
                    ReadCase{"OtherKeysIgnored", "[TORMELD]\nColour: 3\n; Scale: 9\nScale: 2\n",
                             zeros_with({{scale, 2}})},
                    ReadCase{"EmptyFile", "", Record{}},
                    ReadCase{"TrailingGarbage", "Grid depth: 12 rows\nMicvol: 55%\n",
                             zeros_with({{depth, 12}, {micvol, 55}})},
                    ReadCase{"BeyondSixteenBits", "Auxvol: 70000\nMicvol: -70000\n",
                             zeros_with({{auxvol, 32767}, {micvol, -32768}})},
                    ReadCase{"OutOfRangeKeptAsRead", "Scale: 99\nGrid depth: 0\nGraph type: -3\n",
                             zeros_with({{scale, 99}, {depth, 0}, {graph, -3}})}));

// The split cases count to 199. In KeySplitAcrossPieces 197 fillers leave room for "Sp", so the
// next piece starts with "ectrum range" and matches no key. In DigitsSplitAcrossPieces the 12
// characters of "Grid depth: " and 186 blanks make 198, so the first piece ends after the 1 and
// the depth read is 1, not 12.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadFile,
    testing::Values(
        ReadCase{"BinaryBeforeKey", bytes("\x01\xff\0Scale: 5\nWindow: 2\n"), zeros_with({{window, 2}})},
        ReadCase{"NulEndsTheLine",
                 bytes("Scale: 5\0"
                       "9\nFlash type: 2\n"),
                 zeros_with({{scale, 5}, {flash, 2}})},
        ReadCase{"NulInsideKey", bytes("Sca\0le: 5\n"), Record{}},
        ReadCase{"ByteOrderMarkOnlyAtStart",
                 "\xef\xbb\xbfScale: 5\n\xef\xbb\xbfWindow: 3\nGrid type: 2\xe2\x80\x8b\n",
                 zeros_with({{scale, 5}, {grid_type, 2}})},
        // Long lines are read in pieces of 199 characters, each piece a line of its own.
        ReadCase{"LongLineIgnored", std::string(5000, 'x') + "\nScale: 3\n", zeros_with({{scale, 3}})},
        ReadCase{"KeyAtStartOfSecondPiece", long_junk + "Spectrum range: 4\n", zeros_with({{range, 4}})},
        ReadCase{"KeySplitAcrossPieces", std::string(197, 'x') + "Spectrum range: 4\n", Record{}},
        ReadCase{"DigitsSplitAcrossPieces", "Grid depth: " + std::string(186, ' ') + "12\n",
                 zeros_with({{depth, 1}})},
        ReadCase{"HugeLineNoLineEnd", "Disco lights ON/OFF: 1" + std::string(1 << 20, ' '),
                 zeros_with({{disco, 1}})}));

// Reading does not clear the record first: starting from the defaults, the peek colour goes from 9
// to 3 and the other thirteen values stay.
TEST_F(SettingsRead, KeepsFieldsItDoesNotName) {
  settings_test::set_record(defaults);
  dir_.write("TORMELD.INI", "Peekcolor: 3\n");
  settings::load_from_file();
  EXPECT_EQ(settings_test::record(), zeros_with({{peek, 3}}, defaults));
}

TEST_F(SettingsRead, PresetsTheBandTableToRangeOne) {
  const display::Band expected[15] = {{0, 0},   {1, 2},    {3, 4},     {8, 10},    {12, 22},
                                      {24, 32}, {34, 44},  {46, 56},   {58, 66},   {68, 78},
                                      {80, 88}, {90, 136}, {226, 270}, {272, 320}, {404, 460}};
  // A value that is in none of the expected bands, so entries left over from earlier code cannot
  // pass for the preset.
  for (auto& b : display::band) b = {-1, -1};
  dir_.write("TORMELD.INI", "Spectrum range: 9\n");
  settings::load_from_file();
  // Bars are numbered from 1; entry 0 just fills the table and is not compared.
  for (int n = 1; n <= 14; ++n) {
    EXPECT_EQ(display::band[n].a, expected[n].a) << "bar " << n;
    EXPECT_EQ(display::band[n].b, expected[n].b) << "bar " << n;
  }
}

// A settings file that cannot be read: the four lines, the defaults, one key.
class Unreadable : public settings_test::InScratchDir, public testing::WithParamInterface<const char*> {};

TEST_P(Unreadable, UsesTheDefaultsAfterFourLinesAndOneKey) {
  if (std::string(GetParam()) == "directory") {
    std::filesystem::create_directory(dir_ / "TORMELD.INI");
    std::filesystem::create_directory(dir_ / "TORMELD.INI" / "inside");
  }
  for (auto& b : display::band) b = {-1, -1};
  // Two keys are queued so that the count can be checked: one must be consumed, and 'b' must still
  // be waiting afterwards.
  pc::detail::keyboard_push('a');
  pc::detail::keyboard_push('b');

  settings::load_from_file();

  EXPECT_EQ(settings_test::record(), defaults);
  EXPECT_EQ(console_,
            "Error opening input file: TORMELD.INI, Now using defaults...\n"
            "Be sure that the file tormeld.ini is in the same directory\n"
            "as TORMELD.EXE. You can also create a new file by clicking\n"
            "'save' in the menu.\n");
  // The assertion ends the test here if the buffer is empty, so getch below is called with a key
  // waiting.
  ASSERT_TRUE(kbhit()) << "only one key is read";
  EXPECT_EQ(getch(), 'b');
  EXPECT_EQ(display::band[1].a, -1) << "the band table is not preset on this path";
}

// The test compares the parameter with "directory"; with "missing" the folder simply stays empty.
INSTANTIATE_TEST_SUITE_P(File, Unreadable, testing::Values("missing", "directory"));

}  // namespace
