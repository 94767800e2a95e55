#pragma once
// The picture sizes smart mode works with, measured for real: a local file is
// read whole, a link is downloaded, and either goes through the picture box,
// which keeps the last picture measured.

#include <cstdint>
#include <utility>

#include "engine/picture_sizes.h"
#include "platform/http_get.h"
#include "platform/picture_box.h"

namespace kelvane {

class MeasuredPictureSizes final : public PictureSizes {
public:
    // `box` must outlive this object.
    explicit MeasuredPictureSizes(PictureBox& box, HttpOptions http_options = {})
        : box_(box), http_options_(std::move(http_options)) {}

    std::int64_t local_size(const Text& path) override;
    std::int64_t link_size(const Text& link) override;

private:
    PictureBox& box_;
    HttpOptions http_options_;
};

}  // namespace kelvane
