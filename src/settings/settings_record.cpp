// The settings record: all fourteen fields start at 0.
#include "settings/settings_record.h"

namespace settings {
int16_t fgraf = 0, fscale = 0, fauxvol = 0, fmicvol = 0, fwindfunc = 0;
int16_t fstolpe_farge = 0, fpeek_farge = 0, fgrid_farge = 0, flabel_farge = 0;
int16_t fdisco = 0, fflash = 0, fgrid_dybde = 0, fgrid_type = 0, fbar_range = 0;
}  // namespace settings
