/*
 * Fills the settings record on loading and writes it out on saving. Loading takes either the
 * file's values and presets the band table, or the defaults after a message and a key press. The
 * run's settings go on top in both cases.
 */
#include "settings/settings_file.h"

#include <cstdio>

#include "display/ranges.h"
#include "pc/console.h"
#include "pc/regular_file.h"
#include "pc/replace_file.h"
#include "settings/run_settings.h"
#include "settings/setting_keys.h"
#include "settings/settings_text.h"

namespace settings {

namespace {

constexpr const char* file_name = "TORMELD.INI";

// The bands of spectrum range 1.
constexpr display::Band range1_bands[14] = {
    {1, 2},   {3, 4},   {8, 10},  {12, 22},  {24, 32},   {34, 44},   {46, 56},
    {58, 66}, {68, 78}, {80, 88}, {90, 136}, {226, 270}, {272, 320}, {404, 460},
};

void preset_band_table() {
  for (int n = 1; n <= 14; ++n) display::band[n] = range1_bands[n - 1];
}

void use_defaults() {
  con_printf("Error opening input file: %s, Now using defaults...\n", file_name);
  con_printf("Be sure that the file tormeld.ini is in the same directory\n");
  con_printf("as TORMELD.EXE. You can also create a new file by clicking\n");
  con_printf("'save' in the menu.\n");
  set_defaults();
  getch();
}

}  // namespace

void load_from_file() {
  std::FILE* file = pc::open_regular_file(file_name);
  bool read = false;
  if (file != nullptr) {
    read = read_settings(file);
    std::fclose(file);
  }
  // A read that fails partway also ends here, so the defaults overwrite fields already read.
  if (!read)
    use_defaults();
  else
    preset_band_table();
  // Must come last: the values it finds in the record are the ones a later save puts back.
  apply_run_settings();
}

void save_to_file() {
  if (pc::replace_file(file_name, format_settings_for_file())) return;
  con_printf("Error opening output file: %s\n", file_name);
  getch();
}

}  // namespace settings
