// The file descriptor of the window system connection behind an SDL window,
// so that waits can sleep on it; -1 where there is none to wait on.
#pragma once

#include <SDL.h>

namespace desktop {

int display_connection_fd(SDL_Window* window);

}  // namespace desktop
