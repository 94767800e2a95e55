#include "platform/measured_picture_sizes.h"

#include "platform/files.h"

namespace kelvane {

std::int64_t MeasuredPictureSizes::local_size(const Text& path) {
    return picture_byte_size(box_, read_file(path));
}

std::int64_t MeasuredPictureSizes::link_size(const Text& link) {
    return picture_byte_size(box_, http_get(link, http_options_));
}

}  // namespace kelvane
