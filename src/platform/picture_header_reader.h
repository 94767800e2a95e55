#pragma once
// A local picture's format and pixel size from its file's header, through
// Qt's image readers, without decoding its pixels.

#include <optional>

#include "engine/picture_header.h"
#include "engine/pixel_size.h"
#include "text/text.h"

namespace kelvane {

// The header of the file at `path`; its format empty when no reader knows
// the file (or it is missing), its pixel size 0 when the header gives none.
// The pixel size is the picture as a browser shows it: turned by a JPEG's
// orientation tag.
PictureHeader read_picture_header(const Text& path);

// The pixel size of read_picture_header; nothing when the header gives none.
std::optional<PixelSize> pixel_size_of_file(const Text& path);

}  // namespace kelvane
