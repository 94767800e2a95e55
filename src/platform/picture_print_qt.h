#pragma once
// Picture prints of encoded pictures, decoded with Qt's image readers: JPEG,
// PNG, GIF, BMP and WebP (the last through qt6-image-formats-plugins).
// Safe to call from several threads at once once the application object
// exists (the image readers are plugins it finds).

#include <optional>
#include <string_view>

#include "engine/picture_print.h"
#include "text/text.h"

class QImage;

namespace kelvane {

// The print of the picture `bytes` encode; nothing when they are not a
// complete picture of one of the formats above (an HTML page, a truncated
// file, an empty body).
std::optional<PicturePrint> print_of_bytes(std::string_view bytes);

// The print of a decoded picture; nothing for a null image.
std::optional<PicturePrint> print_of_image(const QImage& image);

// The print of the local picture file `path`; nothing when it is missing or
// does not decode.
std::optional<PicturePrint> print_of_file(const Text& path);

}  // namespace kelvane
