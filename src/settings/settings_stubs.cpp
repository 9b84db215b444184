// Placeholder: replaced by the settings file and snapshot.
#include "settings/settings_file.h"
#include "settings/snapshot.h"

namespace settings {
int16_t fgraf = 0, fscale = 0, fauxvol = 0, fmicvol = 0, fwindfunc = 0;
int16_t fstolpe_farge = 0, fpeek_farge = 0, fgrid_farge = 0, flabel_farge = 0;
int16_t fdisco = 0, fflash = 0, fgrid_dybde = 0, fgrid_type = 0, fbar_range = 0;
void load_from_file() {}
void save_to_file() {}
void save_temp_file() {}
void load_temp_file() {}
}  // namespace settings
