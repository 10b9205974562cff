/*
 * Filters Xlib errors ahead of the handler found at installation, which a file-level pointer keeps
 * for forwarding.
 */
#include "ui/platform/sdl/x11_errors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace vyr::ui {
namespace {

XErrorHandler previous_handler = nullptr;

int on_x11_error(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void let_events_to_vanished_windows_pass() {
  XErrorHandler replaced = XSetErrorHandler(on_x11_error);
  // On a repeated call Xlib hands back this same handler; storing it would make on_x11_error call
  // itself without end.
  if (replaced != on_x11_error) previous_handler = replaced;
}

}  // namespace vyr::ui
