#pragma once
// A picture file's pixel size from its header, without decoding the picture:
// what smart mode compares with the width and height the code gives an img.

#include <optional>

#include "engine/pixel_size.h"
#include "text/text.h"

namespace kelvane {

// The width and height of the picture file `path` as a browser shows it
// (turned by a JPEG's orientation tag), read by Qt's image readers from the
// start of the file: JPEG, PNG, GIF, BMP, WebP. Nothing when the file is
// missing, empty, or none of these.
std::optional<PixelSize> pixel_size_of_file(const Text& path);

}  // namespace kelvane
