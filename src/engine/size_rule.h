#pragma once
// When a download pairs with a local picture by size: it has the picture's
// size, or is 942 bytes smaller (the picture space stores some uploads that
// much smaller than the file). The one place this rule is written; pairing
// and the downloads both ask it.

#include <array>
#include <cstdint>
#include <vector>

namespace kelvane {

// How much smaller than its file the picture space may store an upload.
inline constexpr std::int64_t kUploadSizeFallback = 942;

class SizeRule {
public:
    SizeRule() = default;
    // `picture_probe`: the sizes of the run's local pictures; 0 for a picture
    // whose file is missing, which nothing pairs with.
    explicit SizeRule(std::vector<std::int64_t> picture_probe);

    // The picture sizes a download of `download_size` bytes pairs with, in the
    // order they are tried: the same size, then 942 bytes more.
    static std::array<std::int64_t, 2> picture_sizes_for(std::int64_t download_size) {
        return {download_size, download_size + kUploadSizeFallback};
    }

    // True when some picture has one of those sizes; never for a size <= 0.
    bool pairs(std::int64_t download_size) const;
    // True when no picture has a size: nothing can pair by size.
    bool empty() const { return sizes_.empty(); }

private:
    std::vector<std::int64_t> sizes_;  // ascending, positive, distinct
};

}  // namespace kelvane
