#include "ui/platform/sdl/x11_window_move.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace vyr::ui {
namespace {

constexpr long kMoveResizeMove = 8;     // _NET_WM_MOVERESIZE_MOVE
constexpr long kSourceApplication = 1;  // a request from an ordinary application

}  // namespace

bool begin_x11_window_move(SDL_Window* window, SDL_Point pressed_at) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  ::Window xwindow = info.info.x11.window;
  ::Window root = DefaultRootWindow(display);

  ::Window root_back = 0, child = 0;
  int pointer_root_x = 0, pointer_root_y = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(display, xwindow, &root_back, &child, &pointer_root_x, &pointer_root_y, &x, &y, &buttons)) {
    return false;
  }
  // The move goes on only while the button is down; a press already released has nothing to drag.
  if (!(buttons & Button1Mask)) return false;
  int root_x = 0, root_y = 0;
  if (!XTranslateCoordinates(display, xwindow, root, pressed_at.x, pressed_at.y, &root_x, &root_y, &child)) {
    return false;
  }

  // The press grabbed the pointer for this window; the window manager takes it over.
  XUngrabPointer(display, CurrentTime);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xwindow;
  request.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = root_x;
  request.xclient.data.l[1] = root_y;
  request.xclient.data.l[2] = kMoveResizeMove;
  request.xclient.data.l[3] = Button1;
  request.xclient.data.l[4] = kSourceApplication;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);

  // The button's release now goes to the window manager. SDL would keep the button down and take
  // the next press for no change, dropping it: it is told of a release here instead.
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.display = display;
  release.xbutton.window = xwindow;
  release.xbutton.root = root;
  release.xbutton.x = x;
  release.xbutton.y = y;
  release.xbutton.x_root = pointer_root_x;
  release.xbutton.y_root = pointer_root_y;
  release.xbutton.state = buttons;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(display, &release);
  XFlush(display);
  return true;
}

}  // namespace vyr::ui
