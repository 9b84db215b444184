/*
 * Gets the X11 socket through SDL's window information; Xlib still owns it, so it is only for
 * polling.
 */
#include "machines/desktop/display_fd.h"

#include <SDL_syswm.h>

namespace desktop {

int display_connection_fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version before filling info, so it must be set first.
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

}  // namespace desktop
