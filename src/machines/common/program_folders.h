// Where this computer keeps the picture programs: beside the executable, then
// in the installed data folder. The apps hand the list to pc::set_program_dirs.
#pragma once

#include <string>
#include <vector>

namespace common {

std::vector<std::string> program_folders();

}  // namespace common
