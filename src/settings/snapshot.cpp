/*
 * Copies the working settings into the settings record and back. Choices held as groups of
 * separate flags (graph type, grid shape, flash source) become one number each in the record and
 * are spread out into flags again on loading. Loading also carries the new values onward: volumes
 * go to the mixer, colours to their registers, and the window function is computed afresh.
 */
#include "settings/snapshot.h"

#include "analysis/buffers.h"
#include "analysis/scales.h"
#include "core/state.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/ranges.h"
#include "pc/soundkit.h"
#include "settings/setting_keys.h"
#include "settings/settings_record.h"

namespace settings {

void save_temp_file() {
  using namespace display;
  fgrid_dybde = grid_dybde;
  fbar_range = bar_range;

  // With none of the three flags set, fgrid_type keeps the number it already had, as fgraf does
  // below; fflash instead has an explicit 0 for none.
  if (grid_plot_vanlig)
    fgrid_type = 1;
  else if (grid_plot_parabel)
    fgrid_type = 2;
  else if (grid_plot_hyperbel)
    fgrid_type = 3;

  fstolpe_farge = stolpe_farge;
  fpeek_farge = peek_farge;
  fgrid_farge = grid_farge;
  flabel_farge = label_farge;
  fdisco = disco;

  const int16_t* const modes[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                                  &core::graf5, &core::graf6, &core::graf7};
  for (int16_t n = 1; n <= 7; ++n) {
    if (*modes[n - 1]) {
      fgraf = n;
      break;
    }
  }

  fscale = analysis::ys;
  fauxvol = core::auxvol;
  fmicvol = core::micvol;
  fwindfunc = analysis::windfunc;

  if (core::bass_flash)
    fflash = 1;
  else if (core::treble_flash)
    fflash = 2;
  else if (core::clipping)
    fflash = 3;
  else
    fflash = 0;
}

// Values are taken through their range rules, so that no sensitivity, depth or
// volume outside its range reaches the scales, the grid or the mixer.
void load_temp_file() {
  using namespace display;
  bar_range = usable(fbar_range);

  int16_t* const modes[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                            &core::graf5, &core::graf6, &core::graf7};
  // The flags are cleared first so that at most one ends up set: fgraf 3 sets modes[2], which is
  // graf3. A number outside 1 to 7 leaves all seven at 0.
  for (int16_t* mode : modes) *mode = 0;
  if (fgraf >= 1 && fgraf <= 7) *modes[fgraf - 1] = 1;

  analysis::ys = usable(fscale);
  core::auxvol = usable(fauxvol);
  core::micvol = usable(fmicvol);
  analysis::windfunc = usable(fwindfunc);
  stolpe_farge = usable(fstolpe_farge);
  peek_farge = usable(fpeek_farge);
  grid_farge = usable(fgrid_farge);
  label_farge = usable(flabel_farge);
  disco = usable(fdisco);

  core::bass_flash = core::treble_flash = core::clipping = 0;
  switch (usable(fflash)) {
    case 1:
      core::bass_flash = 1;
      break;
    case 2:
      core::treble_flash = 1;
      break;
    case 3:
      core::clipping = 1;
      break;
  }

  // The mixer gets the limited volumes, so these calls must follow the assignments to auxvol and
  // micvol.
  cMVSetMixerFunction(core::auxvol, 64, 3);
  cMVSetMixerFunction(core::auxvol, 64, 10);
  cMVSetMixerFunction(core::micvol, 64, 5);

  set_colors(1, label_farge);
  set_colors(2, stolpe_farge);
  set_colors(3, peek_farge);
  set_colors(4, grid_farge);

  grid_dybde = usable(fgrid_dybde);

  // Any other number leaves the three shape flags as they were.
  if (fgrid_type >= 1 && fgrid_type <= 3) {
    grid_plot_vanlig = fgrid_type == 1;
    grid_plot_parabel = fgrid_type == 2;
    grid_plot_hyperbel = fgrid_type == 3;
  }

  analysis::compute_window_function();
}

}  // namespace settings
