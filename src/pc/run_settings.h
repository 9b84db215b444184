// Settings a machine gives for one run, as lines of the settings file
// ("Graph type: 7"). The program's settings reader takes them after the file's
// own lines (or after the defaults when there is no file); they are never
// written back to the file. None until a machine sets them.
#pragma once

#include <string>
#include <vector>

namespace pc {
void set_run_settings(std::vector<std::string> lines);
const std::vector<std::string>& run_settings();
}  // namespace pc
