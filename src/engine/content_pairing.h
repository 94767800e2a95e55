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
// re-encoded copies (JPEG quality 95 to 50, PNG, 8-bit palette, WebP, BMP)
// stay below 2.0, copies also scaled (to 1/2, 640, 700, 790 and 800 px of
// 750) below 3.6 (99% of all below 1.9); distinct slices whose sizes can
// match stay above 4.9 (99% above 25). Slices of one template (one header
// band and layout, other text) lie much closer, 0.05 to 1.3: the fine grain
// tells them apart. Thin bands cut from one smooth gradient can come closer;
// the margin below leaves those uncertain when both are candidates.
inline constexpr double kContentThreshold = 4.0;
// A second candidate less than this farther than the best one, and not the
// same picture as it, makes the choice uncertain.
inline constexpr double kContentMargin = 2.0;
// At the fine grain (fine_distance), which tells slices of one template
// apart by their text, a download of the picture's own width must come
// closer than kFineSameWidth; one scaled to another width within a fifth
// (640 to 900 px for 750) closer than kFineRescaled, one scaled further
// closer than kFineScaled. Measured: copies re-encoded at their width stay
// below 5.7 (JPEG quality 50, 8-bit palette), copies scaled to 640 to 800 px
// below 23.3 (7.4 for template slices), copies scaled to half below 44;
// section headers of one template differ by 61 (median), 1% of them by less
// than 9.0 and the closest by 5.8 (two of four characters alike, in light
// text on a light band).
inline constexpr double kFineSameWidth = 6.0;
inline constexpr double kFineRescaled = 24.0;
inline constexpr double kFineScaled = 48.0;
// A second candidate whose fine distance is less than kFineRatio times the
// best one's, plus kFineSlack, is as close at the fine grain.
inline constexpr double kFineRatio = 1.5;
inline constexpr double kFineSlack = 1.0;
// A scaled candidate pairs only when its fine distance is less than this
// share of its picture's fine distance from the nearest look-alike among the
// pictures (of a size that can match, alike at the coarse grain): within a
// fifth of its width, and scaled further. Measured on template slices, each
// upload alone among the other slices: shares of 1.0 and 0.55 let uploads
// pair with another slice; 0.75 and 0.5 are the largest that let none;
// these leave 44 of 1870 uploads uncertain with every slice present.
inline constexpr double kLookAlikeShareRescaled = 0.7;
inline constexpr double kLookAlikeShareScaled = 0.45;
// Two pictures of equal pixel size whose prints differ by no more than these
// are the same picture (blank slices of one colour): either pairing is right.
inline constexpr double kSamePicture = 0.5;
inline constexpr double kSameFine = 4.0;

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
// `picture`: their pixel sizes can match (sizes_can_match) and their prints
// lie closer than kContentThreshold, and at the fine grain closer than
// kFineSameWidth, kFineRescaled or kFineScaled, by how far it was scaled.
bool may_show(const PicturePrint& picture, const PicturePrint& link);

// Pairs pictures and links by their prints (none: does not decode, never
// pairs). A candidate pair is one that may_show. Pixel size weighs first:
// candidates of the picture's exact pixel size go before scaled ones, then
// the closest. Each pairs only when no other free picture or link under
// kContentThreshold of its link or picture (a candidate itself or not), as
// near in pixel size, comes within kContentMargin of it and as close at the
// fine grain (kFineRatio), unless that one is the same picture, and a scaled
// one only well apart from its picture's look-alikes. What pairs
// is out of the way of farther candidates; free candidates left at the end
// are uncertain.
ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links);

// The same, weighing only the `proposed` pairs of a picture and a link.
using ProposedPairs = std::vector<std::pair<std::size_t, std::size_t>>;  // picture, link
ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links, const ProposedPairs& proposed);

}  // namespace kelvane
