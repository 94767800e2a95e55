#include "engine/size_rule.h"

#include <algorithm>

namespace kelvane {

SizeRule::SizeRule(std::vector<std::int64_t> picture_probe) : sizes_(std::move(picture_probe)) {
    std::erase_if(sizes_, [](std::int64_t size) { return size <= 0; });
    std::sort(sizes_.begin(), sizes_.end());
    sizes_.erase(std::unique(sizes_.begin(), sizes_.end()), sizes_.end());
}

bool SizeRule::pairs(std::int64_t download_size) const {
    if (download_size <= 0) return false;
    for (const std::int64_t size : picture_sizes_for(download_size)) {
        if (std::binary_search(sizes_.begin(), sizes_.end(), size)) return true;
    }
    return false;
}

}  // namespace kelvane
