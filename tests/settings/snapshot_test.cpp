// The settings record applied to and taken from the working settings.
#include "settings/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/buffers.h"
#include "analysis/scales.h"
#include "core/fixed_settings.h"
#include "core/state.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/ranges.h"
#include "pc/screen.h"
#include "pc/soundkit.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"
#include "settings_fixture.h"

namespace {

// Every working variable the snapshot covers.
struct Working {
  // One flag for each display mode: index i belongs to mode i + 1, the number that the record
  // stores as fgraf.
  std::array<int16_t, 7> graf;
  int16_t ys, auxvol, micvol, windfunc;
  int16_t stolpe_farge, peek_farge, grid_farge, label_farge, disco;
  // The record folds these three flags into one number: 1 for bass, 2 for treble, 3 for clipping
  // and 0 when none is set.
  int16_t bass_flash, treble_flash, clipping;
  // vanlig, parabel and hyperbel are the flags of grid types 1, 2 and 3.
  int16_t grid_dybde, vanlig, parabel, hyperbel, bar_range;
  // The defaulted comparison takes in each member, so a new one is compared without further work,
  // but it must also be copied in working() and set_working().
  bool operator==(const Working&) const = default;
};

// The order matters: tests turn a mode number into a flag as index + 1.
int16_t* const mode_flags[7] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                                &core::graf5, &core::graf6, &core::graf7};

Working working() {
  using namespace display;
  Working w{};
  for (int i = 0; i < 7; ++i) w.graf[i] = *mode_flags[i];
  w.ys = analysis::ys, w.auxvol = core::auxvol, w.micvol = core::micvol, w.windfunc = analysis::windfunc;
  w.stolpe_farge = stolpe_farge, w.peek_farge = peek_farge, w.grid_farge = grid_farge;
  w.label_farge = label_farge, w.disco = disco;
  w.bass_flash = core::bass_flash, w.treble_flash = core::treble_flash, w.clipping = core::clipping;
  w.grid_dybde = grid_dybde, w.vanlig = grid_plot_vanlig, w.parabel = grid_plot_parabel;
  w.hyperbel = grid_plot_hyperbel, w.bar_range = bar_range;
  return w;
}

// Plain assignments, with no call that touches the mixer, the colour registers or the window
// table. What a test later finds in those outputs is therefore the work of the load.
void set_working(const Working& w) {
  using namespace display;
  for (int i = 0; i < 7; ++i) *mode_flags[i] = w.graf[i];
  analysis::ys = w.ys, core::auxvol = w.auxvol, core::micvol = w.micvol, analysis::windfunc = w.windfunc;
  stolpe_farge = w.stolpe_farge, peek_farge = w.peek_farge, grid_farge = w.grid_farge;
  label_farge = w.label_farge, disco = w.disco;
  core::bass_flash = w.bass_flash, core::treble_flash = w.treble_flash, core::clipping = w.clipping;
  grid_dybde = w.grid_dybde, grid_plot_vanlig = w.vanlig, grid_plot_parabel = w.parabel;
  grid_plot_hyperbel = w.hyperbel, bar_range = w.bar_range;
}

// 3D Grid Plot, treble flash, slowing grid.
const Working saved = {{0, 0, 0, 0, 0, 0, 1}, 7, 35, 60, 3, 4, 2, 8, 6, 1, 0, 1, 0, 23, 0, 1, 0, 4};
// Normal, bass flash, even grid, everything else different too.
const Working other = {{1, 0, 0, 0, 0, 0, 0}, 15, 100, 5, 5, 9, 10, 0, 1, 0, 1, 0, 0, 40, 1, 0, 0, 2};

// Packs three flags into one value, so that a single comparison covers them and a failure prints
// them together.
std::array<int, 3> flags(int a, int b, int c) { return {a, b, c}; }

// Returns a copy, because the screen is reset between taking the registers and comparing them.
std::vector<pc::Rgb6> colour_registers() {
  const pc::Rgb6* r = pc::screen().registers;
  return {r, r + 256};
}

std::vector<int16_t> window_table() { return {analysis::wind, analysis::wind + core::fftlen}; }

// With both ends given for each range, std::equal returns false for different lengths and does not
// read past the shorter one.
bool same(const std::vector<pc::Rgb6>& a, const std::vector<pc::Rgb6>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](pc::Rgb6 x, pc::Rgb6 y) { return x.r == y.r && x.g == y.g && x.b == y.b; });
}

class Snapshot : public testing::Test {
 protected:
  // Runs once for the suite, before the first SetUp.
  static void SetUpTestSuite() { analysis::setup_buffers(core::fftlen); }
  // Mixer, screen and record outlive a test, so each test starts by putting them back; otherwise
  // values from the one before could satisfy a check.
  void SetUp() override {
    pc::kit::reset();
    MVInitMixerCode(0);
    pc::screen().reset();
    settings_test::set_record({});
  }
  // The mixer levels (64,3), (64,10), (64,5) and the colour registers that the
  // working settings `w` call for, set directly.
  static void expected_outputs(const Working& w, int (&mixer)[3], std::vector<pc::Rgb6>& registers) {
    // The auxiliary volume drives two of the mixer levels, the microphone volume the third.
    mixer[0] = mixer[1] = w.auxvol;
    mixer[2] = w.micvol;
    // The reset comes first so that the registers show these four colour choices alone, and again
    // at the end so that the test does not start with the expected colours already on the screen.
    pc::screen().reset();
    display::set_colors(1, w.label_farge);
    display::set_colors(2, w.stolpe_farge);
    display::set_colors(3, w.peek_farge);
    display::set_colors(4, w.grid_farge);
    registers = colour_registers();
    pc::screen().reset();
  }
  // Puts windfunc back but leaves the computed table in analysis::wind, so after a call the table
  // may belong to a different window than the variable names.
  static std::vector<int16_t> window_for(int16_t windfunc) {
    const int16_t kept = analysis::windfunc;
    analysis::windfunc = windfunc;
    analysis::compute_window_function();
    analysis::windfunc = kept;
    return window_table();
  }
};

// Follows one round trip: working settings to record, different working settings, record back to
// working settings. The outputs that depend on them are compared with values set up beforehand by
// direct calls.
TEST_F(Snapshot, SaveChangeLoadBringsBackTheSavedSettings) {
  int mixer[3];
  std::vector<pc::Rgb6> registers;
  expected_outputs(saved, mixer, registers);
  int other_mixer[3];
  std::vector<pc::Rgb6> other_registers;
  expected_outputs(other, other_mixer, other_registers);
  // If both sets gave the same registers, the comparison after the load would prove nothing.
  ASSERT_FALSE(same(registers, other_registers)) << "the two sets of colour choices must look different";
  const std::vector<int16_t> saved_window = window_for(saved.windfunc);
  // This call also leaves the other window's table in memory, so the last check can only pass if
  // the load computes the table again.
  ASSERT_NE(saved_window, window_for(other.windfunc));

  set_working(saved);
  settings::save_temp_file();
  // The flags have become numbers: the seventh mode flag gives 7, treble flash 2 and parabel 2.
  // The remaining values are plain copies, such as scale 7 and depth 23.
  EXPECT_EQ(settings_test::record(), (settings_test::Record{7, 7, 35, 60, 3, 4, 2, 8, 6, 1, 2, 23, 2, 4}));

  set_working(other);
  settings::load_temp_file();
  EXPECT_EQ(working(), saved);
  EXPECT_EQ(cMVGetMixerFunction(64, 3), mixer[0]);
  EXPECT_EQ(cMVGetMixerFunction(64, 10), mixer[1]);
  EXPECT_EQ(cMVGetMixerFunction(64, 5), mixer[2]);
  EXPECT_TRUE(same(colour_registers(), registers));
  EXPECT_EQ(window_table(), saved_window) << "the window table follows the loaded window";
}

TEST_F(Snapshot, LoadSelectsExactlyOneModeAndOneGridType) {
  for (int16_t mode = 1; mode <= 7; ++mode) {
    for (int16_t type = 1; type <= 3; ++type) {
      // Mode 1 and grid type 1 are set beforehand, so the load has to clear old flags as well as
      // set the new one.
      set_working(other);
      settings_test::set_record(settings_test::defaults);
      settings::fgraf = mode;
      settings::fgrid_type = type;
      settings::load_temp_file();
      const Working w = working();
      for (int i = 0; i < 7; ++i) EXPECT_EQ(w.graf[i], i + 1 == mode) << "mode " << mode;
      EXPECT_EQ(flags(w.vanlig, w.parabel, w.hyperbel), flags(type == 1, type == 2, type == 3))
          << "grid type " << type;
    }
  }
}

// Where several flags are set the lowest number wins: with graf2 and graf6 both set the record
// gets 2, and bass together with clipping gives 1.
TEST_F(Snapshot, SaveTakesTheFirstFlagAndKeepsFieldsWhenNoneIsSet) {
  struct Case {
    std::array<int16_t, 7> graf;
    std::array<int16_t, 3> grid;   // vanlig, parabel, hyperbel
    std::array<int16_t, 3> flash;  // bass, treble, clipping
    // What the record must hold after the save.
    int16_t fgraf, fgrid_type, fflash;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 1}, {0, 0, 1}, {0, 1, 0}, 7, 3, 2},
      {{0, 1, 0, 0, 0, 1, 0}, {0, 1, 1}, {1, 0, 1}, 2, 2, 1},
      {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 5, 3, 0},  // no flags: fgraf and fgrid_type kept
      {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 5, 3, 3},
  };
  for (const Case& c : cases) {
    Working w = other;
    w.graf = c.graf;
    std::tie(w.vanlig, w.parabel, w.hyperbel) = std::tuple(c.grid[0], c.grid[1], c.grid[2]);
    std::tie(w.bass_flash, w.treble_flash, w.clipping) = std::tuple(c.flash[0], c.flash[1], c.flash[2]);
    set_working(w);
    // Starting values that show whether a field was kept or written. With no flags set, 5 and 3
    // must remain while the flash type goes from 2 to 0.
    settings::fgraf = 5;
    settings::fgrid_type = 3;
    settings::fflash = 2;
    settings::save_temp_file();
    EXPECT_EQ(settings::fgraf, c.fgraf);
    EXPECT_EQ(settings::fgrid_type, c.fgrid_type);
    EXPECT_EQ(settings::fflash, c.fflash) << "flash off stores 0 whatever the record held";
  }
}

// What an out-of-range record value becomes in the working settings; the
// record itself keeps the value, so the file written back is what was read.
struct RangeCase {
  // Points into the record itself, so the test can set the field and look at it again after the
  // load.
  int16_t* field;
  int16_t value;
  // A pointer to member picks the working variable to check, which lets one loop serve fields of
  // different names.
  int16_t Working::*applied;
  int16_t expected;
};

// Scale is held to 1 to 21, the volumes to 0 to 100 and the grid depth to 1 to 50. Window,
// colours, disco and bar range pass through unchanged, even when negative or large.
TEST_F(Snapshot, LoadAppliesEachFieldsRangeRule) {
  using settings::fauxvol, settings::fbar_range, settings::fdisco, settings::fgrid_dybde,
      settings::fgrid_farge;
  using settings::flabel_farge, settings::fmicvol, settings::fpeek_farge, settings::fscale;
  using settings::fstolpe_farge, settings::fwindfunc;
  const RangeCase cases[] = {
      {&fscale, 0, &Working::ys, 1},
      {&fscale, -32768, &Working::ys, 1},
      {&fscale, 21, &Working::ys, 21},
      {&fscale, 22, &Working::ys, 21},
      {&fscale, 32767, &Working::ys, 21},
      {&fauxvol, -5, &Working::auxvol, 0},
      {&fauxvol, 37, &Working::auxvol, 37},
      {&fauxvol, 101, &Working::auxvol, 100},
      {&fmicvol, -1, &Working::micvol, 0},
      {&fmicvol, 250, &Working::micvol, 100},
      {&fwindfunc, 6, &Working::windfunc, 6},
      {&fwindfunc, 7, &Working::windfunc, 7},
      {&fwindfunc, -1, &Working::windfunc, -1},
      {&fstolpe_farge, 11, &Working::stolpe_farge, 11},
      {&fpeek_farge, -1, &Working::peek_farge, -1},
      {&fgrid_farge, 10, &Working::grid_farge, 10},
      {&fgrid_farge, 200, &Working::grid_farge, 200},
      {&flabel_farge, 11, &Working::label_farge, 11},
      {&fdisco, 12345, &Working::disco, 12345},
      {&fdisco, -1, &Working::disco, -1},
      {&fgrid_dybde, 0, &Working::grid_dybde, 1},
      {&fgrid_dybde, -7, &Working::grid_dybde, 1},
      {&fgrid_dybde, 50, &Working::grid_dybde, 50},
      {&fgrid_dybde, 51, &Working::grid_dybde, 50},
      {&fgrid_dybde, 32767, &Working::grid_dybde, 50},
      {&fbar_range, 0, &Working::bar_range, 0},
      {&fbar_range, 5, &Working::bar_range, 5},
      {&fbar_range, 9, &Working::bar_range, 9},
  };
  for (const RangeCase& c : cases) {
    // Each case starts again from the defaults, so one field at a time is out of the ordinary.
    settings_test::set_record(settings_test::defaults);
    *c.field = c.value;
    // Gives the load something to replace: had it skipped the scale, ys would still be 15 where
    // the table asks for 1 or 21.
    set_working(other);
    settings::load_temp_file();
    EXPECT_EQ(working().*c.applied, c.expected) << "record value " << c.value;
    EXPECT_EQ(*c.field, c.value) << "the record keeps what was read";
  }
}

// An unknown mode selects none, an unknown flash none, an unknown grid type keeps the type.
TEST_F(Snapshot, OutOfRangeEnumerationsSelectNothingNew) {
  struct Case {
    int16_t fgraf, fflash, fgrid_type;
    int mode;   // 1..7, 0 for none
    int flash;  // 0 none, 1 bass, 2 treble, 3 clipping
    int grid;   // 1 even, 2 slowing, 3 quickening (2 is in force before the load)
  };
  // The last row is a valid record, which shows that the same loop does see flags when there are
  // some to set.
  const Case cases[] = {
      {0, 4, 0, 0, 0, 2},
      {8, -1, 4, 0, 0, 2},
      {-32768, 32767, -3, 0, 0, 2},
      {7, 3, 3, 7, 3, 3},
  };
  for (const Case& c : cases) {
    settings_test::set_record(settings_test::defaults);
    settings::fgraf = c.fgraf, settings::fflash = c.fflash, settings::fgrid_type = c.fgrid_type;
    set_working(other);
    // Moves the grid from type 1 to type 2, so that keeping the type in force can be told apart
    // from falling back to the first one.
    display::grid_plot_vanlig = 0;
    display::grid_plot_parabel = 1;
    settings::load_temp_file();
    const Working w = working();
    // The left side runs from 1 to 7, so a mode of 0 matches none and all seven flags are expected
    // to be 0.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.graf[i], i + 1 == c.mode) << "Graph type " << c.fgraf;
    EXPECT_EQ(flags(w.bass_flash, w.treble_flash, w.clipping),
              flags(c.flash == 1, c.flash == 2, c.flash == 3))
        << "Flash type " << c.fflash;
    EXPECT_EQ(flags(w.vanlig, w.parabel, w.hyperbel), flags(c.grid == 1, c.grid == 2, c.grid == 3))
        << "Grid type " << c.fgrid_type;
  }
}

TEST_F(Snapshot, AnyRecordGivesScalesAndGridTheyCanUse) {
  // Both ends of the 16-bit range, and the values on either side of the limits for scale (21 and
  // 22) and grid depth (50 and 51). Each value goes into all the fields at once.
  const int16_t extremes[] = {INT16_MIN, -1, 0, 1, 21, 22, 50, 51, INT16_MAX};
  for (int16_t value : extremes) {
    for (const settings::SettingKey& key : settings::setting_keys) *key.field = value;
    settings::load_temp_file();
    EXPECT_GE(analysis::ys, 1);
    EXPECT_LE(analysis::ys, 21);
    EXPECT_GE(display::grid_dybde, 1);
    EXPECT_LE(display::grid_dybde, 50);
    // These two take the loaded scale and depth as input. No result is compared; running to the
    // end is the check.
    analysis::setup_linscales();
    display::setup_grid();
  }
}

// Reading the file presets the bands to range one and stores the 9. Applying the record and then
// calling change_bar_ranges must leave those bands alone, as 9 selects no other table.
TEST_F(Snapshot, StoredRangeNineLeavesRangeOneBands) {
  testing_support::ScratchDir dir;
  const auto home = std::filesystem::current_path();
  // This fixture does not change directory by itself, so the test does, and goes back before the
  // checks.
  std::filesystem::current_path(dir.path());
  dir.write("TORMELD.INI", testing_support::default_settings("Spectrum range", 9));
  settings::load_from_file();
  std::filesystem::current_path(home);
  // Copies bars 1 to 14 without the unused entry 0, so bar n is at preset[n - 1] in the loop
  // below.
  const std::vector<display::Band> preset(display::band + 1, display::band + 15);

  settings::load_temp_file();
  display::change_bar_ranges();
  for (int n = 1; n <= 14; ++n) {
    EXPECT_EQ(display::band[n].a, preset[n - 1].a) << "bar " << n;
    EXPECT_EQ(display::band[n].b, preset[n - 1].b) << "bar " << n;
  }
  EXPECT_EQ(settings::fbar_range, 9);
}

}  // namespace
