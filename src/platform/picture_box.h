#pragma once
// 图片框1: a hidden picture holder that keeps a verbatim copy of the last picture
// measured. It is never shown, so nothing decodes the bytes.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

class PictureBox {
public:
    void set_picture(Bytes picture) { picture_ = std::move(picture); }
    const Bytes& picture() const { return picture_; }

private:
    Bytes picture_;
};

// Stores `picture` in the box and gives the length of what it holds: exactly
// the number of bytes passed in, 0 for empty bytes.
std::int64_t picture_byte_size(PictureBox& box, const Bytes& picture);

}  // namespace kelvane
