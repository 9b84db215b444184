// Placeholder: replaced by the picture viewer.
#include "pc/programs.h"

int spawnl(int, const char*, const char*, ...) { return -1; }

namespace pc {
void set_program_dirs(std::vector<std::string>) {}
std::vector<std::string> default_program_dirs() { return {}; }
}  // namespace pc
