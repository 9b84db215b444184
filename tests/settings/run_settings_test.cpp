// A machine's settings for one run, laid over the settings file: read after the
// file's lines, never written back unless the run's Save stored another value.
#include "pc/run_settings.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "settings/settings_record.h"
#include "settings_fixture.h"

namespace {

using settings_test::InScratchDir;

class RunSettings : public InScratchDir {
 protected:
  void TearDown() override {
    pc::set_run_settings({});
    InScratchDir::TearDown();
  }
  // A complete file as the program writes it, with mode 3.
  const std::string file = testing_support::default_settings("Graph type", 3);
  std::string with(const std::string& key, int value) const {
    std::string text = file;
    const auto at = text.find(key + ": ");
    const auto end = text.find('\n', at);
    return text.replace(at, end - at, key + ": " + std::to_string(value));
  }
};

TEST_F(RunSettings, AreReadAfterTheFileAndTheFileIsWrittenBackAsItWas) {
  dir_.write("TORMELD.INI", file);
  pc::set_run_settings({"Graph type: 7", "Scale: 9", "Spectrum range: 4", "Scale: 12"});
  settings::load_from_file();
  EXPECT_EQ(settings::fgraf, 7);
  EXPECT_EQ(settings::fscale, 12);  // the last line of a key wins, as in the file
  EXPECT_EQ(settings::fbar_range, 4);
  EXPECT_EQ(settings::fwindfunc, 1);  // not given: the file's
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"), file);
}

TEST_F(RunSettings, ApplyOverTheDefaultsWhenThereIsNoFile) {
  pc::set_run_settings({"Window: 2"});
  settings::load_from_file();
  EXPECT_NE(console_.find("Error opening input file"), std::string::npos);
  EXPECT_EQ(settings::fwindfunc, 2);
  EXPECT_EQ(settings::fgraf, 1);
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"), testing_support::default_settings());
}

TEST_F(RunSettings, AValueSavedDuringTheRunIsWrittenAndTheOthersKeepTheFiles) {
  dir_.write("TORMELD.INI", file);
  pc::set_run_settings({"Graph type: 7", "Scale: 9"});
  settings::load_from_file();
  settings::fgraf = 5;  // the menu's Save stored another mode; the scale is still the run's
  settings::save_to_file();
  EXPECT_EQ(dir_.read("TORMELD.INI"), with("Graph type", 5));
}

}  // namespace
