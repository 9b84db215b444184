// Where tormeld keeps TORMELD.INI: the working directory, a folder named with
// --dir, or (--config-home, as the desktop entry starts it) the user's
// configuration folder.
#pragma once

#include <string>

namespace desktop {

// $XDG_CONFIG_HOME/tormeld, or $HOME/.config/tormeld when XDG_CONFIG_HOME is
// unset, empty or relative. Empty with a reason when neither gives an
// absolute folder.
std::string config_home_folder(const char* xdg_config_home, const char* home, std::string& error);

// Creates FOLDER and the missing folders above it, each new one mode 0700.
// An existing folder is left as it is. False with a reason.
bool make_private_folder(const std::string& folder, std::string& error);

}  // namespace desktop
