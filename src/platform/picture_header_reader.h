#pragma once
// A local picture's format and pixel size from its file's header, through
// Qt's image readers, without decoding its pixels.

#include "engine/picture_header.h"
#include "text/text.h"

namespace kelvane {

// The header of the file at `path`; its format empty when no reader knows
// the file (or it is missing), its pixel size 0 when the header gives none.
PictureHeader read_picture_header(const Text& path);

}  // namespace kelvane
