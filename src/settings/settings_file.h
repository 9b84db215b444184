// The settings file TORMELD.INI and the settings record it holds.
#pragma once

#include <cstdint>

namespace settings {

extern int16_t fgraf, fscale, fauxvol, fmicvol, fwindfunc;
extern int16_t fstolpe_farge, fpeek_farge, fgrid_farge, flabel_farge;
extern int16_t fdisco, fflash, fgrid_dybde, fgrid_type, fbar_range;

void load_from_file();
void save_to_file();

}  // namespace settings
