#pragma once

// SDL 2 moves a window with the pointer only from a hit-test region decided before the press is
// delivered, which would leave no press for the header's double-click action: the move is asked
// of the window manager directly, from the press listener.

#include <SDL.h>

namespace vyr::ui {

// Asks the X window manager to move `window` with the pointer while the primary button stays
// down (_NET_WM_MOVERESIZE), from `pressed_at` (window coordinates): a pointer that has moved on
// since the press, before the window manager took over, still takes the window along. False where
// the window is not an X11 one or the button is no longer down.
bool begin_x11_window_move(SDL_Window* window, SDL_Point pressed_at);

}  // namespace vyr::ui
