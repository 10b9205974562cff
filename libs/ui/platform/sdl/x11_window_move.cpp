#include "ui/platform/sdl/x11_window_move.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace vyr::ui {
namespace {

constexpr long kMoveResizeMove = 8;     // _NET_WM_MOVERESIZE_MOVE
constexpr long kSourceApplication = 1;  // a request from an ordinary application

struct Pointer {
  int root_x = 0, root_y = 0;  // on the screen
  int x = 0, y = 0;            // in the window
  unsigned int buttons = 0;    // the button and modifier mask
};

void send_move_request(Display* display, ::Window window, int root_x, int root_y) {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = root_x;
  request.xclient.data.l[1] = root_y;
  request.xclient.data.l[2] = kMoveResizeMove;
  request.xclient.data.l[3] = Button1;
  request.xclient.data.l[4] = kSourceApplication;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// Puts a release of the primary button at the head of SDL's X event queue.
void queue_button_release(Display* display, ::Window window, const Pointer& pointer) {
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.display = display;
  release.xbutton.window = window;
  release.xbutton.root = DefaultRootWindow(display);
  release.xbutton.x = pointer.x;
  release.xbutton.y = pointer.y;
  release.xbutton.x_root = pointer.root_x;
  release.xbutton.y_root = pointer.root_y;
  release.xbutton.state = pointer.buttons;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(display, &release);
}

}  // namespace

bool begin_x11_window_move(SDL_Window* window, SDL_Point pressed_at) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  ::Window xwindow = info.info.x11.window;

  Pointer pointer;
  ::Window root = 0, child = 0;
  if (!XQueryPointer(display, xwindow, &root, &child, &pointer.root_x, &pointer.root_y, &pointer.x, &pointer.y,
                     &pointer.buttons)) {
    return false;
  }
  // The move goes on only while the button is down; a press already released has nothing to drag.
  if (!(pointer.buttons & Button1Mask)) return false;
  int pressed_root_x = 0, pressed_root_y = 0;
  if (!XTranslateCoordinates(display, xwindow, root, pressed_at.x, pressed_at.y, &pressed_root_x, &pressed_root_y,
                             &child)) {
    return false;
  }

  // The press grabbed the pointer for this window; the window manager takes it over.
  XUngrabPointer(display, CurrentTime);
  send_move_request(display, xwindow, pressed_root_x, pressed_root_y);
  // The button's release now goes to the window manager. SDL would keep the button down and take
  // the next press for no change, dropping it: it is told of a release here instead.
  queue_button_release(display, xwindow, pointer);
  XFlush(display);
  return true;
}

}  // namespace vyr::ui
