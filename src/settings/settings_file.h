// The settings file TORMELD.INI, which holds the settings record
// (settings_record.h).
#pragma once

namespace settings {

void load_from_file();
void save_to_file();

}  // namespace settings
