#pragma once

// Owning handles for SDL objects.

#include <SDL.h>

#include "base/c_handle.hpp"

namespace vyr::ui {

using SdlTexture = CHandle<SDL_Texture, SDL_DestroyTexture>;
using SdlRenderer = CHandle<SDL_Renderer, SDL_DestroyRenderer>;
using SdlSurface = CHandle<SDL_Surface, SDL_FreeSurface>;
using SdlWindowHandle = CHandle<SDL_Window, SDL_DestroyWindow>;
using SdlCursor = CHandle<SDL_Cursor, SDL_FreeCursor>;
using SdlString = CHandle<char, SDL_free>;  // strings SDL hands over

}  // namespace vyr::ui
