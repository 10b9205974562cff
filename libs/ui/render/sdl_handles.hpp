#pragma once

// Owning handles for SDL objects.

#include <SDL.h>

#include <memory>

namespace vyr::ui {

template <auto Release>
struct SdlRelease {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

using SdlTexture = std::unique_ptr<SDL_Texture, SdlRelease<SDL_DestroyTexture>>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlRelease<SDL_DestroyRenderer>>;
using SdlSurface = std::unique_ptr<SDL_Surface, SdlRelease<SDL_FreeSurface>>;
using SdlWindowHandle = std::unique_ptr<SDL_Window, SdlRelease<SDL_DestroyWindow>>;
using SdlCursor = std::unique_ptr<SDL_Cursor, SdlRelease<SDL_FreeCursor>>;
using SdlString = std::unique_ptr<char, SdlRelease<SDL_free>>;  // strings SDL hands over

}  // namespace vyr::ui
