#pragma once

// Owning handles for the C objects of FreeType, HarfBuzz and fontconfig.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "base/c_handle.hpp"

namespace vyr::ui {

using FtLibrary = CHandle<FT_LibraryRec_, FT_Done_FreeType>;
using FtFace = CHandle<FT_FaceRec_, FT_Done_Face>;
using HbBlob = CHandle<hb_blob_t, hb_blob_destroy>;
using HbFace = CHandle<hb_face_t, hb_face_destroy>;
using HbFont = CHandle<hb_font_t, hb_font_destroy>;
using HbBuffer = CHandle<hb_buffer_t, hb_buffer_destroy>;
using FcConfigPtr = CHandle<FcConfig, FcConfigDestroy>;
using FcPatternPtr = CHandle<FcPattern, FcPatternDestroy>;
using FcFontSetPtr = CHandle<FcFontSet, FcFontSetDestroy>;
using FcCharSetPtr = CHandle<FcCharSet, FcCharSetDestroy>;

}  // namespace vyr::ui
