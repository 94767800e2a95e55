#pragma once
// Pairs pictures with downloads by what they show, when the picture space
// re-encoded the uploads and sizes no longer match.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/picture_print.h"

namespace kelvane {

// A download and a picture whose prints differ by less than this can show the
// same picture. Measured on slices of synthetic designs (bench/print_threshold):
// re-encoded copies (JPEG quality 95 to 60, PNG, 8-bit palette, WebP, BMP)
// stay below 2.0, copies also shrunk below 3.6 (99% of all below 1.9);
// distinct slices whose sizes can match stay above 4.9 (99% above 25).
// Thin bands cut from one smooth gradient can come closer; the margin
// below leaves those uncertain when both are candidates.
inline constexpr double kContentThreshold = 4.0;
// A second candidate less than this farther than the best one, and not the
// same picture as it, makes the choice uncertain.
inline constexpr double kContentMargin = 2.0;
// Two pictures of equal pixel size whose prints differ by no more than this
// are the same picture (blank slices of one colour): either pairing is right.
inline constexpr double kSamePicture = 0.5;


struct ContentPairing {
    struct Pair {
        std::size_t picture;  // index into the pictures given
        std::size_t link;     // index into the links given
        double distance;
    };
    std::vector<Pair> pairs;
    // Left apart because several candidates looked alike; ascending.
    std::vector<std::size_t> uncertain_pictures;
    std::vector<std::size_t> uncertain_links;
};

// True when a download printed as `link` may show the picture printed as
// `picture`: their pixel sizes can match and their prints lie closer than
// kContentThreshold.
bool may_show(const PicturePrint& picture, const PicturePrint& link);

// Pairs pictures and links by their prints (none: does not decode, never
// pairs). A candidate pair is one that may_show; the closest candidates pair
// first, each only when no other free candidate of its picture or link comes
// within kContentMargin of it, unless that one is the same picture. What
// pairs is out of the way of farther candidates; free candidates left at the
// end are uncertain.
ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links);

// The same, weighing only the `proposed` pairs of a picture and a link.
using ProposedPairs = std::vector<std::pair<std::size_t, std::size_t>>;  // picture, link
ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links, const ProposedPairs& proposed);

}  // namespace kelvane
