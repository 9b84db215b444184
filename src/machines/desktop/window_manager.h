// Whether a window manager runs on the window's display (X11: a client
// announces itself on the root window as the EWMH asks). True where it cannot
// be told, so that the window system's own fullscreen is used there.
#pragma once

#include <SDL.h>

namespace desktop {

bool window_manager_running(SDL_Window* window);

}  // namespace desktop
