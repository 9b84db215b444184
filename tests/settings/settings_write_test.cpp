// Writing the settings record to TORMELD.INI, and what a failed write leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "pc/console.h"
#include "pc/devices.h"
#include "settings/settings_file.h"
#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;
using settings_test::defaults;
using settings_test::InScratchDir;
using settings_test::Record;

// The tests put values into the record, call settings::save_to_file and compare TORMELD.INI byte
// for byte, then look for temporary files left behind. Some go through settings::load_from_file as
// well, to tie the writer to the reader. The failure suite prepares a folder or a size limit that
// makes the save impossible, and checks for one message, one key consumed and an old file that is
// still whole.
class SettingsWrite : public InScratchDir {};

TEST_F(SettingsWrite, WritesTheFourteenLinesInOrder) {
  // Values such as -1 and 32767 are there to show that the writer puts out what the record holds,
  // without bringing it into range.
  settings_test::set_record({7, 21, 0, 55, 6, 10, -1, 5, 3, 1, 3, 50, 2, 32767});
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"),
            "Graph type: 7\nScale: 21\nAuxvol: 0\nMicvol: 55\nWindow: 6\nBarcolor: 10\nPeekcolor: -1\n"
            "Gridcolor: 5\nLabel color: 3\nDisco lights ON/OFF: 1\nFlash type: 3\nGrid depth: 50\n"
            "Grid type: 2\nSpectrum range: 32767\n");
  EXPECT_EQ(settings_test::temporaries(dir_.path()), std::vector<std::string>{});
  EXPECT_EQ(console_, "");
}

// SetUp zeroes the record, so the defaults in the file can only have come from the failed load.
// That load prints its own message, which is why the console is not compared here.
TEST_F(SettingsWrite, FirstRunWritesTheDefaults) {
  settings::load_from_file();  // no file: the defaults
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
}

TEST_F(SettingsWrite, WrittenFileReadsBackTheSameRecord) {
  const Record records[] = {
      defaults,
      {-32768, 32767, -1, 101, 7, 11, -5, 99, 0, -32768, 4, 0, 9, -1},
      {3, 12, 35, 70, 2, 4, 6, 8, 10, 1, 2, 33, 3, 5},
  };
  for (const Record& r : records) {
    settings_test::set_record(r);
    settings::save_to_file();
    // Without this the read could pass on values still in memory. Reading keeps fields that the
    // file does not name, so a line missing from the file now shows as a 0 in place of the saved
    // value.
    settings_test::set_record({});
    settings::load_from_file();
    EXPECT_EQ(settings_test::record(), r);
  }
}

// The temporary file is always a new one: whatever is planted under the old
// fixed name is left as it is.
TEST_F(SettingsWrite, WriteLeavesAnythingNamedLikeATemporaryFileAlone) {
  // Far longer than a settings file, so that even a partial overwrite would leave a visible
  // difference.
  dir_.write("TORMELD.INI.tmp", std::string(10000, 'z'));
  settings_test::set_record(defaults);
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
  EXPECT_EQ(dir_.read("TORMELD.INI.tmp"), std::string(10000, 'z'));
  // The planted name has no dot after "tmp", so temporaries() does not count it and the list must
  // be empty.
  EXPECT_EQ(settings_test::temporaries(dir_.path()), std::vector<std::string>{});
}

// The save has to go through the link: the target gets the new text, while TORMELD.INI stays a
// link and is not turned into a plain file.
TEST_F(SettingsWrite, LinkedFileIsReplacedAndTheLinkKept) {
  fs::create_directory(dir_ / "real");
  dir_.write("real/tormeld.ini", "old\n");
  fs::create_symlink("real/tormeld.ini", dir_ / "TORMELD.INI");
  settings_test::set_record(defaults);
  settings::save_to_file();
  EXPECT_TRUE(fs::is_symlink(dir_ / "TORMELD.INI"));
  EXPECT_EQ(dir_.read("real/tormeld.ini"), testing_support::default_settings());
  // The folder searched is the target's, not the one that holds the link.
  EXPECT_EQ(settings_test::temporaries(dir_ / "real"), std::vector<std::string>{});
  EXPECT_EQ(console_, "");
}

// Each way the write can fail, all of them forceable when running as root.
struct Failure {
  const char* name;
  // Called after the old file is written and before the save, with the scratch directory as its
  // argument.
  std::function<void(const testing_support::ScratchDir&)> arrange;
  bool old_file;           // a previous TORMELD.INI file is there to keep
  bool full_disk = false;  // writes fail as on a full disk
};

// Gives failures a readable name; the std::function member has nothing useful to print.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class FailedWrite : public InScratchDir, public testing::WithParamInterface<Failure> {};

TEST_P(FailedWrite, ReportsOnceAndLeavesTheOldFileWhole) {
  // Scale 17 differs from the default 1 that is in the record during the save, so the old text
  // cannot be mistaken for the new.
  const std::string old_text = testing_support::default_settings("Scale", 17);
  // This has to come before the size limit is set, because the limit covers the whole process and
  // would cut this file off as well.
  if (GetParam().old_file) dir_.write("TORMELD.INI", old_text);
  GetParam().arrange(dir_);
  pc::detail::keyboard_push('a');
  pc::detail::keyboard_push('b');
  settings_test::set_record(defaults);

  {
    // The optional lets the limit depend on the case, and the enclosing block ends it right after
    // the save. The checks below, and whatever googletest writes, then run with the normal limit.
    std::optional<settings_test::FullDisk> full;
    if (GetParam().full_disk) full.emplace();
    settings::save_to_file();
  }

  // The same message is expected whether opening or writing failed, and the exact comparison also
  // catches a second copy of it.
  EXPECT_EQ(console_, "Error opening output file: TORMELD.INI\n");
  ASSERT_TRUE(kbhit()) << "only one key is read";
  EXPECT_EQ(getch(), 'b');
  if (GetParam().old_file) {
    EXPECT_EQ(dir_.read("TORMELD.INI"), old_text);
  }
  EXPECT_EQ(settings_test::temporaries(dir_.path()), std::vector<std::string>{})
      << "its temporary is removed";
}

// The two full-disk cases need nothing arranged, since the limit alone makes them fail. They
// differ in whether an earlier file exists that must survive.
INSTANTIATE_TEST_SUITE_P(Ways, FailedWrite,
                         testing::Values(Failure{"DiskFull", [](const auto&) {}, true, true},
                                         Failure{"FirstFileOnAFullDisk", [](const auto&) {}, false, true},
                                         Failure{"SettingsPathIsADirectory",
                                                 [](const auto& dir) {
                                                   fs::create_directory(dir / "TORMELD.INI");
                                                   // With a file inside, the directory cannot be
                                                   // cleared out of the way as an empty one could.
                                                   dir.write("TORMELD.INI/keep", "x");
                                                 },
                                                 false},
                                         Failure{"LinkIntoAMissingFolder",
                                                 [](const auto& dir) {
                                                   // The folder "gone" does not exist, so the target
                                                   // cannot be created either. A dangling link into an
                                                   // existing folder would not be enough to force the
                                                   // failure.
                                                   fs::create_symlink("gone/TORMELD.INI",
                                                                      dir / "TORMELD.INI");
                                                 },
                                                 false},
                                         Failure{"LinkLoop",
                                                 [](const auto& dir) {
                                                   // The two links point at each other, so the path
                                                   // never resolves to a file. A link may be made
                                                   // before its target exists, so their order does not
                                                   // matter.
                                                   fs::create_symlink("b", dir / "TORMELD.INI");
                                                   fs::create_symlink("TORMELD.INI", dir / "b");
                                                 },
                                                 false}));

}  // namespace
