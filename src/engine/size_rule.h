#pragma once
// When a download pairs with a local picture by size: it has the picture's
// size, or is 942 bytes smaller (the picture space stores some uploads that
// much smaller than the file). The one place this rule is written; pairing
// and the downloads both ask it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane {

// How much smaller than its file the picture space may store an upload.
inline constexpr std::int64_t kUploadSizeFallback = 942;

class SizeRule {
public:
    SizeRule() = default;
    // `picture_sizes`: the sizes of the run's local pictures; 0 for a picture
    // whose file is missing, which nothing pairs with.
    explicit SizeRule(std::vector<std::int64_t> picture_sizes);

    // The picture sizes a download of `download_size` bytes pairs with: the
    // same size, then 942 bytes more.
    static std::array<std::int64_t, 2> picture_sizes_for(std::int64_t download_size) {
        return {download_size, download_size + kUploadSizeFallback};
    }

    // How many pictures a download of `download_size` bytes pairs with by
    // size; none for a size <= 0.
    std::size_t pictures_for(std::int64_t download_size) const;
    // True when some picture has one of those sizes.
    bool pairs(std::int64_t download_size) const { return pictures_for(download_size) > 0; }
    // True when exactly one picture does: the size alone names the picture,
    // unless another download names it too.
    bool settles(std::int64_t download_size) const { return pictures_for(download_size) == 1; }
    // True when no picture has a size: nothing can pair by size.
    bool empty() const { return sizes_.empty(); }

private:
    std::vector<std::int64_t> sizes_;  // ascending, positive, repeats kept
};

// A picture and a download whose sizes pair: the same size (exact), or the
// download 942 bytes smaller.
struct SizeCandidate {
    std::size_t picture;
    std::size_t download;
    bool exact;
};

// Every pair of a picture and a download whose sizes pair, by download, then
// by picture. Sizes <= 0 pair with nothing.
std::vector<SizeCandidate> size_candidates(const std::vector<std::int64_t>& picture_sizes,
                                           const std::vector<std::int64_t>& download_sizes);

}  // namespace kelvane
