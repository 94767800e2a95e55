#include "engine/picture_sizes.h"

namespace kelvane {

std::int64_t PictureSizes::local_size_in_run(const Text& path, const std::function<void()>& /*show_progress*/) {
    return local_size(path);
}

std::optional<std::vector<std::int64_t>> PictureSizes::link_sizes(const TextArray& links,
                                                                  const Progress& /*progress*/) {
    std::vector<std::int64_t> sizes;
    sizes.reserve(links.size());
    for (const Text& link : links) sizes.push_back(link_size(link));
    return sizes;
}

}  // namespace kelvane
