#pragma once
#include <string>

#include "platform/surface.h"

namespace lv {

// Loads a BMP, GIF or JPEG file as plain RGB (alpha ignored, as a GDI
// surface would). A missing file or one that is not a picture is a Failure.
Surface LoadPicture(const std::string& path);

}  // namespace lv
