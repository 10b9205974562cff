#pragma once

// Xlib reports a failed request only when the connection next reads from the server, and its
// default answer to any error is to end the process. One error is a plain race rather than a
// fault: an event sent to a window that closed meanwhile, such as SDL's wake-up sent from another
// thread just as a window is destroyed, or a clipboard answer to a program that has already quit.

namespace vyr::ui {

// Lets an X_SendEvent that names a window which no longer exists pass; every other error goes on
// to the handler that was installed before. Call before SDL's video starts, so that SDL's own
// handler, which passes errors on to the one it found and puts that one back when it closes its
// connections, passes them to this one.
void let_events_to_vanished_windows_pass();

}  // namespace vyr::ui
