#pragma once
// How smart mode measures pictures: a local file by reading it, an uploaded
// link by downloading it. Both give the exact size in bytes, 0 on any failure.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

class PictureSizes {
public:
    virtual ~PictureSizes() = default;

    // Size of the local file `path`; 0 when it is missing, empty or unreadable.
    virtual std::int64_t local_size(const Text& path) = 0;
    // Size of the body that `link` downloads; 0 when the download fails.
    virtual std::int64_t link_size(const Text& link) = 0;
};

}  // namespace kelvane
