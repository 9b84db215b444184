// What a hostile or unusual folder can put where the settings file is read and
// written: links planted under the temporary name, FIFOs, read-only files,
// dangling links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pc/console.h"
#include "pc/devices.h"
#include "settings/settings_file.h"
#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;
using settings_test::defaults;
using settings_test::InScratchDir;

constexpr const char* output_error = "Error opening output file: TORMELD.INI\n";
constexpr const char* input_error = "Error opening input file: TORMELD.INI, Now using defaults...\n";

mode_t mode_of(const fs::path& path) {
  struct stat info = {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class SettingsSafety : public InScratchDir {
 protected:
  void save(const settings_test::Record& record = defaults) {
    settings_test::set_record(record);
    pc::detail::keyboard_push('k');  // for the key wait of a failure
    settings::save_to_file();
    pc::reset_keyboard();
  }
};

// Links and FIFOs planted under the old temporary name, and a victim file they
// point at: the write never opens them.
TEST_F(SettingsSafety, APlantedTemporaryNameCannotRedirectTheWrite) {
  dir_.write("victim", "precious\n");
  fs::create_symlink(dir_ / "victim", dir_ / "TORMELD.INI.tmp");
  ASSERT_EQ(::mkfifo((dir_ / "TORMELD.INI.tmp.fifo").c_str(), 0600), 0);
  dir_.write("TORMELD.INI", testing_support::default_settings("Scale", 5));

  save();

  EXPECT_EQ(console_, "");
  EXPECT_EQ(dir_.read("victim"), "precious\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "TORMELD.INI"))) << "not turned into a link";
  EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
  EXPECT_TRUE(fs::is_symlink(dir_ / "TORMELD.INI.tmp"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "TORMELD.INI.tmp.fifo"));
}

TEST_F(SettingsSafety, AFifoAsTheSettingsFileIsUnreadableAndLeftAlone) {
  ASSERT_EQ(::mkfifo("TORMELD.INI", 0600), 0);
  pc::detail::keyboard_push('k');
  settings::load_from_file();  // must not wait for a writer
  EXPECT_EQ(console_.rfind(input_error, 0), 0u) << console_;
  EXPECT_EQ(settings_test::record(), defaults);

  console_.clear();
  save();
  EXPECT_EQ(console_, output_error);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status("TORMELD.INI")));
}

// (Never a system device here: a faulty build running as root would replace it.)
TEST_F(SettingsSafety, ALinkToSomethingThatIsNotARegularFileIsLeftAlone) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_symlink("pipe", "TORMELD.INI");
  pc::detail::keyboard_push('k');
  settings::load_from_file();
  EXPECT_EQ(console_.rfind(input_error, 0), 0u) << console_;
  console_.clear();
  save();
  EXPECT_EQ(console_, output_error);
  EXPECT_EQ(fs::read_symlink("TORMELD.INI"), "pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status("pipe")));
}

TEST_F(SettingsSafety, TheReplacementKeepsThePermissionBits) {
  for (mode_t mode : {0600, 0640, 0604, 0660}) {
    dir_.write("TORMELD.INI", "old\n");
    ASSERT_EQ(::chmod("TORMELD.INI", mode), 0);
    save();
    EXPECT_EQ(console_, "");
    EXPECT_EQ(mode_of("TORMELD.INI"), mode);
    EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
  }
}

TEST_F(SettingsSafety, AFirstFileGetsTheUsualPermissions) {
  const mode_t mask = ::umask(022);
  save();
  ::umask(mask);
  EXPECT_EQ(mode_of("TORMELD.INI"), 0644u);
}

// Switches the effective user to nobody while it lives (when running as root),
// so that file permissions apply.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    switched_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~AsOrdinaryUser() {
    if (!switched_) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
};

// A file the user may not write is not replaced, though its folder is writable.
TEST_F(SettingsSafety, AReadOnlyFileIsLeftAsItWas) {
  const std::string old_text = testing_support::default_settings("Scale", 9);
  dir_.write("TORMELD.INI", old_text);
  ASSERT_EQ(::chmod("TORMELD.INI", 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  {
    AsOrdinaryUser user;
    save();
  }
  EXPECT_EQ(console_, output_error);
  EXPECT_EQ(dir_.read("TORMELD.INI"), old_text);
  EXPECT_EQ(mode_of("TORMELD.INI"), 0444u);
  EXPECT_EQ(settings_test::temporaries(dir_.path()), std::vector<std::string>{});
}

// Root may write a read-only file: it is replaced and stays read-only.
TEST_F(SettingsSafety, AsRootAReadOnlyFileIsReplacedAndKeepsItsMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  dir_.write("TORMELD.INI", "old\n");
  ASSERT_EQ(::chmod("TORMELD.INI", 0444), 0);
  ASSERT_EQ(::chown("TORMELD.INI", 65534, 65534), 0);
  save();
  EXPECT_EQ(console_, "");
  EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
  EXPECT_EQ(mode_of("TORMELD.INI"), 0444u);
  struct stat info = {};
  ASSERT_EQ(::stat("TORMELD.INI", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u) << "the owner is kept";
}

// A dangling link is kept: the file is created where it points, as for a live link.
TEST_F(SettingsSafety, ADanglingLinkIsWrittenThroughAndKept) {
  fs::create_directories("real/deeper");
  fs::create_symlink("real/hop", "TORMELD.INI");
  fs::create_symlink("deeper/settings.ini", "real/hop");  // relative to the link's own folder
  save();
  EXPECT_EQ(console_, "");
  EXPECT_EQ(fs::read_symlink("TORMELD.INI"), "real/hop");
  EXPECT_EQ(fs::read_symlink("real/hop"), "deeper/settings.ini");
  EXPECT_EQ(dir_.read("real/deeper/settings.ini"), testing_support::default_settings());
  EXPECT_EQ(settings_test::temporaries(dir_ / "real/deeper"), std::vector<std::string>{});
}

}  // namespace
