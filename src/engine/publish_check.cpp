#include "engine/publish_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/html_attributes.h"
#include "engine/picture_refs.h"
#include "text/ascii.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;

// Each figure as the platform's open-platform API describes the fields a
// seller's tool fills; a changed rule is a changed line.
constexpr std::array<PlatformLimits, kPlatformCount> kPlatforms = {{
    // Taobao: item add/update, field desc (PC description): "more than 5 and
    // fewer than 25,000 characters"; picture space upload, field img: jpg,
    // png or gif, at most 3 MB.
    {.name = "淘宝/天猫",
     .takes_code = true,
     .min_code_chars = 6,
     .max_code_chars = 24'999,
     .drops_scripts = true,
     .formats = {"jpeg", "png", "gif"},
     .max_picture_bytes = 3 * kMegabyte},
    // JD: ware description, PC and mobile: at most 100,000 characters, a and
    // script tags filtered for some sellers; picture space upload: png, jpg,
    // jpeg, gif or bmp, at most 1 MB.
    {.name = "京东",
     .takes_code = true,
     .max_code_chars = 100'000,
     .drops_scripts = true,
     .may_drop_links = true,
     .formats = {"jpeg", "png", "gif", "bmp"},
     .max_picture_bytes = 1 * kMegabyte},
    // Pinduoduo: goods add, field detail_gallery: no HTML, at most 20
    // pictures, jpg or png, 480 to 1,200 px wide, at most 1,500 px high, at
    // most 1 MB each.
    {.name = "拼多多",
     .formats = {"jpeg", "png"},
     .max_picture_bytes = 1 * kMegabyte,
     .max_pictures = 20,
     .min_width = 480,
     .max_width = 1200,
     .max_height = 1500},
    // Douyin shop: product add, field description: pictures only, in order,
    // at most 50 together with the main pictures.
    {.name = "抖音", .max_pictures = 50, .count_with_main_pictures = true},
}};

// Line numbers of offsets into the code; "\r\n", "\n" and "\r" each end a line.
class Lines {
public:
    explicit Lines(std::string_view code) {
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (code[i] == '\n' || (code[i] == '\r' && (i + 1 == code.size() || code[i + 1] != '\n'))) {
                starts_.push_back(i + 1);
            }
        }
    }
    std::size_t line_of(std::size_t offset) const {
        return 1 + static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    }

private:
    std::vector<std::size_t> starts_;  // of the second line on
};

std::vector<std::size_t> tag_lines(const Text& code, const Lines& lines, std::string_view name) {
    std::vector<std::size_t> found;
    for (const std::size_t at : find_start_tags(code, name)) found.push_back(lines.line_of(at));
    return found;
}

bool is_srcset_candidate(PictureRefKind kind) {
    return kind == PictureRefKind::img_srcset || kind == PictureRefKind::source_srcset;
}

// The pictures of the code: the shared points, and the order a list of them takes.
void read_pictures(const Text& code, const Lines& lines, PublishCheck& check, std::map<std::string, std::size_t>& positions) {
    std::set<std::string> seen;
    for (const PictureRef& ref : find_all_picture_refs(code)) {
        // A linked picture is opened by a click, not shown by the page.
        if (ref.kind == PictureRefKind::linked_picture) continue;
        const std::string target(ascii_trimmed(ref.target.bytes()));
        const bool link = is_picture_link(target);
        if (!link && !is_local_target(ref.target)) continue;  // data: and the like
        const std::size_t line = lines.line_of(ref.begin);
        if (seen.insert(target).second) {
            if (!link) {
                check.local_pictures.push_back({.target = Text(target), .line = line});
            } else {
                if (starts_with_ignoring_case(target, 0, "http:")) {
                    check.http_pictures.push_back({.target = Text(target), .line = line});
                }
                if (std::optional<ResizedCopy> copy = resized_copy(Text(target))) {
                    check.resized_copies.push_back({.link = Text(target), .line = line, .copy = std::move(*copy)});
                }
            }
        }
        if (is_srcset_candidate(ref.kind) || positions.contains(target)) continue;
        positions[target] = ++check.pictures;
        // A list is pasted outside the page: a link without its scheme takes the page's, https.
        if (link) check.picture_links.push_back(Text(target.starts_with("//") ? "https:" + target : target));
    }
}

std::size_t position_of(const std::map<std::string, std::size_t>& positions, const Text& value) {
    const Text target = decode_character_references(ascii_trimmed(value.bytes()));
    const auto found = positions.find(target.bytes());
    return found == positions.end() ? 0 : found->second;
}

SliceVerdict judge(const PlatformLimits& limits, const PictureHeader& header, std::size_t position) {
    SliceVerdict verdict;
    verdict.format_refused = !limits.takes_format(header.read() ? header.format : std::string());
    verdict.too_many_bytes = limits.max_picture_bytes > 0 && header.bytes > limits.max_picture_bytes;
    verdict.too_narrow = limits.min_width > 0 && header.read() && header.width < limits.min_width;
    verdict.too_wide = limits.max_width > 0 && header.read() && header.width > limits.max_width;
    verdict.too_high = limits.max_height > 0 && header.read() && header.height > limits.max_height;
    verdict.past_count = limits.max_pictures > 0 && position > limits.max_pictures;
    return verdict;
}

}  // namespace

bool PlatformLimits::limits_each_picture() const {
    return !formats.front().empty() || max_picture_bytes > 0 || min_width > 0 || max_width > 0 || max_height > 0;
}

bool PlatformLimits::takes_format(std::string_view format) const {
    return formats.front().empty() || (!format.empty() && std::find(formats.begin(), formats.end(), format) != formats.end());
}

const std::array<PlatformLimits, kPlatformCount>& platform_limits() { return kPlatforms; }

std::size_t PublishCheck::points() const {
    std::size_t n = script_lines.size() + link_tag_lines.size() + shared_points();
    n += static_cast<std::size_t>(std::count_if(slices.begin(), slices.end(), [](const SliceCheck& slice) {
        return std::any_of(slice.verdicts.begin(), slice.verdicts.end(), [](const SliceVerdict& v) { return v.refused(); });
    }));
    for (const PlatformCheck& platform : platforms) {
        n += std::size_t{platform.code_too_short} + std::size_t{platform.code_too_long} +
             std::size_t{platform.too_many_pictures};
    }
    return n;
}

std::optional<PublishCheck> check_publish(const ReplaceResult& result, const std::vector<SliceFacts>& slices) {
    if (result.outcome != ReplaceResult::Outcome::replaced) return std::nullopt;
    PublishCheck check;
    const Lines lines(result.code.bytes());
    check.code_chars = text_to_utf16(result.code).size();
    const auto any_platform = [](bool PlatformLimits::*rule) {
        return std::any_of(kPlatforms.begin(), kPlatforms.end(), [rule](const PlatformLimits& p) { return p.*rule; });
    };
    if (any_platform(&PlatformLimits::drops_scripts)) check.script_lines = tag_lines(result.code, lines, "script");
    if (any_platform(&PlatformLimits::may_drop_links)) check.link_tag_lines = tag_lines(result.code, lines, "a");

    std::map<std::string, std::size_t> positions;
    read_pictures(result.code, lines, check, positions);

    for (const SliceFacts& slice : slices) {
        if (!slice.header) {
            ++check.slices_unchecked;
            continue;
        }
        SliceCheck& judged = check.slices.emplace_back(SliceCheck{.src = slice.src, .header = *slice.header});
        judged.position = position_of(positions, slice.link.value_or(slice.src));
        for (std::size_t p = 0; p < kPlatformCount; ++p) judged.verdicts[p] = judge(kPlatforms[p], judged.header, judged.position);
    }

    for (std::size_t p = 0; p < kPlatformCount; ++p) {
        const PlatformLimits& limits = kPlatforms[p];
        PlatformCheck& platform = check.platforms[p];
        if (limits.takes_code) {
            platform.code_too_short = check.code_chars < limits.min_code_chars;
            platform.code_too_long = limits.max_code_chars > 0 && check.code_chars > limits.max_code_chars;
            if (limits.drops_scripts) platform.scripts = check.script_lines.size();
            if (limits.may_drop_links) platform.links_dropped = check.link_tag_lines.size();
        }
        platform.slices_refused = static_cast<std::size_t>(std::count_if(
            check.slices.begin(), check.slices.end(), [p](const SliceCheck& slice) { return slice.verdicts[p].refused(); }));
        platform.too_many_pictures = limits.max_pictures > 0 && check.pictures > limits.max_pictures;
        platform.problems = check.shared_points() + std::size_t{platform.code_too_short} +
                            std::size_t{platform.code_too_long} + platform.scripts + platform.slices_refused +
                            std::size_t{platform.too_many_pictures};
        platform.warnings = platform.links_dropped;
    }
    return check;
}

}  // namespace kelvane
