// The settings record applied to and taken from the working settings.
#pragma once

namespace settings {
void save_temp_file();  // working settings -> record
void load_temp_file();  // record -> working settings, mixer, colours, window
}  // namespace settings
