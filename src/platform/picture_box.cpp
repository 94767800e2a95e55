#include "platform/picture_box.h"

namespace kelvane {

std::int64_t picture_byte_size(PictureBox& box, const Bytes& picture) {
    box.set_picture(picture);
    return box.picture().size();
}

}  // namespace kelvane
