// The settings record: the fourteen fields the settings file holds.
#pragma once

#include <cstdint>

namespace settings {

extern int16_t fgraf, fscale, fauxvol, fmicvol, fwindfunc;
extern int16_t fstolpe_farge, fpeek_farge, fgrid_farge, flabel_farge;
extern int16_t fdisco, fflash, fgrid_dybde, fgrid_type, fbar_range;

}  // namespace settings
