#pragma once
// What a picture file's header says of it, read without decoding its pixels.

#include <cstdint>
#include <string>

namespace kelvane {

struct PictureHeader {
    std::string format;      // as Qt names it: "jpeg", "png", "gif", "bmp", "webp"; empty when unrecognised
    std::int64_t bytes = 0;  // the file's size
    int width = 0;           // in pixels; 0 when the header gives none
    int height = 0;

    // The file is a picture whose format and pixel size are known.
    bool read() const { return !format.empty() && width > 0 && height > 0; }
};

}  // namespace kelvane
