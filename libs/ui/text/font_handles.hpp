#pragma once

// Owning handles for the C objects of FreeType, HarfBuzz and fontconfig.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>

namespace vyr::ui {

template <auto Release>
struct CRelease {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

using FtLibrary = std::unique_ptr<FT_LibraryRec_, CRelease<FT_Done_FreeType>>;
using FtFace = std::unique_ptr<FT_FaceRec_, CRelease<FT_Done_Face>>;
using HbBlob = std::unique_ptr<hb_blob_t, CRelease<hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, CRelease<hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, CRelease<hb_font_destroy>>;
using HbBuffer = std::unique_ptr<hb_buffer_t, CRelease<hb_buffer_destroy>>;
using FcConfigPtr = std::unique_ptr<FcConfig, CRelease<FcConfigDestroy>>;
using FcPatternPtr = std::unique_ptr<FcPattern, CRelease<FcPatternDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, CRelease<FcFontSetDestroy>>;
using FcCharSetPtr = std::unique_ptr<FcCharSet, CRelease<FcCharSetDestroy>>;

}  // namespace vyr::ui
