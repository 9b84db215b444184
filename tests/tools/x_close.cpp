// Asks an X window to close the way a desktop does:
//   x_close WINDOW        the window manager's part: a WM_DELETE_WINDOW
//                         client message sent to the window itself;
//   x_close --ewmh WINDOW a taskbar's or pager's part: _NET_CLOSE_WINDOW sent
//                         to the root window, for the window manager to act on.
// WINDOW is a window id in decimal or 0x hex (as xdotool prints it).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool ewmh = argc == 3 && std::strcmp(argv[1], "--ewmh") == 0;
  if (argc != 2 && !ewmh) {
    std::fprintf(stderr, "usage: x_close [--ewmh] WINDOW\n");
    return 2;
  }
  const Window window = std::strtoul(argv[argc - 1], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_close: cannot open the display\n");
    return 1;
  }
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  Status sent;
  if (ewmh) {
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // source: a pager
    sent = XSendEvent(display, DefaultRootWindow(display), False,
                      SubstructureNotifyMask | SubstructureRedirectMask, &event);
  } else {
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sent = XSendEvent(display, window, False, NoEventMask, &event);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
