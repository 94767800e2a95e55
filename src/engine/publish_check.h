#pragma once
// What each shop platform will refuse or spoil in a run's result when it is
// published: the code's length and the tags a platform removes, pictures
// still local, pictures on http:, links to a CDN's resized copy, and the
// local slices against each platform's picture limits. Information only:
// it changes nothing of the run. Computed from values: the result's code and
// pictures, and what the local slices' file headers say.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/picture_header.h"
#include "engine/replace_result.h"
#include "engine/resized_copies.h"
#include "text/text.h"

namespace kelvane {

// What a platform takes as a product's description. A limit of 0 is none.
struct PlatformLimits {
    std::string_view name;            // as users name the platform
    bool takes_code = false;          // an HTML description; else an ordered list of pictures
    std::size_t min_code_chars = 0;   // counted as the platforms count: UTF-16 code units
    std::size_t max_code_chars = 0;
    bool drops_scripts = false;       // script tags are removed
    bool may_drop_links = false;      // a tags are removed for some sellers
    std::array<std::string_view, 4> formats = {};  // picture formats taken, as PictureHeader names them; none: any
    std::int64_t max_picture_bytes = 0;
    std::size_t max_pictures = 0;
    bool count_with_main_pictures = false;  // max_pictures includes the product's main pictures
    int min_width = 0;
    int max_width = 0;
    int max_height = 0;

    // A limit on each picture itself: its format, bytes or pixel size.
    bool limits_each_picture() const;
    // That, or a limit on how many pictures it takes.
    bool has_picture_limits() const { return limits_each_picture() || max_pictures > 0; }
    // True when `format` is one it takes, or it names none.
    bool takes_format(std::string_view format) const;
};

inline constexpr std::size_t kPlatformCount = 4;

// The one table of the platforms' rules.
const std::array<PlatformLimits, kPlatformCount>& platform_limits();

// A local slice of the run as its file's header gives it.
struct SliceFacts {
    Text src = {};                        // as the code names it
    std::optional<Text> link = {};        // the link that took its place, if any
    std::optional<PictureHeader> header = {};  // none when its file was not found or not read
};

// A picture reference of the code and the line it stands on (from 1).
struct PictureAt {
    Text target = {};
    std::size_t line = 0;
};

struct CopyAt {
    Text link = {};
    std::size_t line = 0;
    ResizedCopy copy = {};
};

// One slice against one platform's picture limits.
struct SliceVerdict {
    bool format_refused = false;  // its format, or no picture format at all
    bool too_many_bytes = false;
    bool too_narrow = false;
    bool too_wide = false;
    bool too_high = false;
    bool past_count = false;      // it stands after the platform's last picture

    // Refused for the picture itself, its place in the list aside.
    bool refused() const { return format_refused || too_many_bytes || too_narrow || too_wide || too_high; }
};

struct SliceCheck {
    Text src = {};
    PictureHeader header = {};
    std::size_t position = 0;  // its place among the page's pictures, from 1; 0 when not found there
    std::array<SliceVerdict, kPlatformCount> verdicts = {};
};

// One platform's part: its own points and the shared ones.
struct PlatformCheck {
    bool code_too_short = false;
    bool code_too_long = false;
    std::size_t scripts = 0;        // script tags it removes
    std::size_t links_dropped = 0;  // a tags it may remove: a warning
    std::size_t slices_refused = 0;
    bool too_many_pictures = false;

    // Points that will be refused or spoiled, the shared ones included.
    std::size_t problems = 0;
    // Points that may be: a tags on a platform that removes them for some sellers.
    std::size_t warnings = 0;
};

struct PublishCheck {
    std::size_t code_chars = 0;
    std::vector<std::size_t> script_lines;
    std::vector<std::size_t> link_tag_lines;  // a tags
    // Shared by every platform, each distinct picture once, in page order:
    std::vector<PictureAt> local_pictures;  // the page would show nothing for them
    std::vector<PictureAt> http_pictures;   // blocked or upgraded on an https page
    std::vector<CopyAt> resized_copies;     // the page shows the CDN's copy
    // The pictures of the page in order, each distinct one once, srcset
    // candidates and linked pictures left out: what a platform that takes a
    // list of pictures counts. The links among them for such a list.
    std::size_t pictures = 0;
    std::vector<Text> picture_links;
    std::vector<SliceCheck> slices;  // the slices whose files were read
    std::size_t slices_unchecked = 0;  // their files not found or not read
    std::array<PlatformCheck, kPlatformCount> platforms = {};

    std::size_t shared_points() const { return local_pictures.size() + http_pictures.size() + resized_copies.size(); }
    // Every point the check lists once: each tag, picture, link, slice a
    // platform refuses, and each platform's code length or count crossed.
    std::size_t points() const;
};

// The check of a replaced result; none for other outcomes, which have no code to publish.
std::optional<PublishCheck> check_publish(const ReplaceResult& result, const std::vector<SliceFacts>& slices);

}  // namespace kelvane
