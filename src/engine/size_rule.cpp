#include "engine/size_rule.h"

#include <algorithm>
#include <map>

namespace kelvane {

SizeRule::SizeRule(std::vector<std::int64_t> picture_sizes) : sizes_(std::move(picture_sizes)) {
    std::erase_if(sizes_, [](std::int64_t size) { return size <= 0; });
    std::sort(sizes_.begin(), sizes_.end());
}

std::size_t SizeRule::pictures_for(std::int64_t download_size) const {
    if (download_size <= 0) return 0;
    std::size_t count = 0;
    for (const std::int64_t size : picture_sizes_for(download_size)) {
        const auto [first, last] = std::equal_range(sizes_.begin(), sizes_.end(), size);
        count += static_cast<std::size_t>(last - first);
    }
    return count;
}

std::vector<SizeCandidate> size_candidates(const std::vector<std::int64_t>& picture_sizes,
                                           const std::vector<std::int64_t>& download_sizes) {
    std::map<std::int64_t, std::vector<std::size_t>> pictures_of_size;
    for (std::size_t i = 0; i < picture_sizes.size(); ++i) {
        if (picture_sizes[i] > 0) pictures_of_size[picture_sizes[i]].push_back(i);
    }
    std::vector<SizeCandidate> candidates;
    for (std::size_t j = 0; j < download_sizes.size(); ++j) {
        if (download_sizes[j] <= 0) continue;
        const auto sizes = SizeRule::picture_sizes_for(download_sizes[j]);
        const auto exact = pictures_of_size.find(sizes[0]);
        const auto fallback = pictures_of_size.find(sizes[1]);
        std::vector<SizeCandidate> of_download;
        if (exact != pictures_of_size.end()) {
            for (const std::size_t i : exact->second) of_download.push_back({i, j, true});
        }
        if (fallback != pictures_of_size.end()) {
            for (const std::size_t i : fallback->second) of_download.push_back({i, j, false});
        }
        std::sort(of_download.begin(), of_download.end(),
                  [](const SizeCandidate& a, const SizeCandidate& b) { return a.picture < b.picture; });
        candidates.insert(candidates.end(), of_download.begin(), of_download.end());
    }
    return candidates;
}

}  // namespace kelvane
