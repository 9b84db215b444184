#include "machines/desktop/window_manager.h"

#include <SDL_syswm.h>

namespace desktop {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TORMELD_HAVE_X11)
namespace {

// The window named by a WINDOW property, 0 when there is none.
::Window window_property(Display* display, ::Window of, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window result = 0;
  if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
    result = *reinterpret_cast<::Window*>(data);
  if (data != nullptr) XFree(data);
  return result;
}

}  // namespace

bool window_manager_running(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window child = window_property(display, DefaultRootWindow(display), check);
  // The check window names itself: a stale property of a window manager gone fails this.
  return child != 0 && window_property(display, child, check) == child;
}
#else
bool window_manager_running(SDL_Window*) { return true; }
#endif

}  // namespace desktop
