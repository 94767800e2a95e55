#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "engine/src_walk.h"
#include "text/pattern_matcher.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// The numbered file-name tail of a path, such as 05.jpg in images/page_05.jpg.
constexpr const char* kTailPattern = "\\d{2,3}\\.\\D{3,3}";
// Stands in the code in place of a src, followed by the size of its picture.
constexpr const char* kSizeMarker = "zoquat";
// A download whose size occurs nowhere in the code pairs with the local
// picture this many bytes larger.
constexpr double kSizeFallback = 942;

// The first match of the tail pattern in `text`; empty when there is none.
Text file_name_tail(PatternMatcher& matcher, const Text& text) {
    matcher.create(kTailPattern, text);
    return matcher.match_text(1);
}

Text size_marker(const Text& size_text) { return concat_text({kSizeMarker, size_text}); }

bool starts_with_digit(const Text& text) {
    const char first = text.empty() ? '\0' : text.bytes()[0];
    return first >= '0' && first <= '9';
}

// Position of the first occurrence of `marker` that is not the beginning of a
// longer marker (zoquat1200 must not take the front of zoquat12000); -1 when none.
std::int32_t find_whole_marker(const Text& code, const Text& marker) {
    std::int32_t from = 1;
    for (;;) {
        const std::int32_t found = find_text(code, marker, from, Case::exact);
        if (found == -1) return -1;
        const std::int32_t after = found + text_length(marker);
        if (!starts_with_digit(mid_text(code, after, 1))) return found;
        from = after;
    }
}

}  // namespace

SizeMarkedCode mark_local_sizes(const Text& code, const Text& picture_path,
                                const std::function<std::int64_t(const Text& path)>& local_size,
                                const std::function<void(std::int32_t number, std::int32_t total)>& visiting) {
    PatternMatcher matcher;
    SizeMarkedCode marked;
    // Without a tail the prefix is the whole path.
    marked.path_prefix = replace_text(picture_path, file_name_tail(matcher, picture_path), Text(), 1, 1, Case::ignore);
    marked.code = code;

    SrcWalk walk(code);
    const std::int32_t tags = count_occurrences(code, kTagStart);
    std::int32_t number = 0;
    while (std::optional<Text> src = walk.next(marked.code)) {
        ++number;
        if (compare_text(*src, Text()) == 0) {
            walk.passed(Text());
            continue;
        }
        if (visiting) visiting(number, tags);
        const Text local_name = concat_text({marked.path_prefix, file_name_tail(matcher, *src)});
        const Text marker = size_marker(to_text(local_size(local_name)));
        marked.code = replace_text(marked.code, *src, marker, 1, 1, Case::ignore);
        walk.passed(marker);
        marked.pictures.push_back({std::move(*src), marker});
    }
    return marked;
}

TextArray link_lines(const Text& links) { return split_text(links, Text(kLineBreak), std::nullopt); }

ReplaceResult pair_by_size(const SizeMarkedCode& marked, const Text& links, const TextArray& lines,
                           const std::vector<std::int64_t>& link_sizes) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    for (const SizeMarkedCode::Picture& picture : marked.pictures) result.pictures.push_back({picture.src, std::nullopt});

    Text code = marked.code;
    Text new_links = links;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const Text& link = lines[j];
        Text size_text = to_text(link_sizes[j]);
        // The bare digits anywhere in the code count as found.
        if (find_text(code, size_text, 1, Case::exact) == -1) {
            size_text = to_text(to_number(size_text) + kSizeFallback);
        }
        const Text marker = size_marker(size_text);
        std::optional<std::size_t> paired;
        if (const std::int32_t at = find_whole_marker(code, marker); at != -1) {
            code = replace_text(code, marker, link, at, 1, Case::exact);
            // The first picture of that marker still without a link.
            for (std::size_t i = 0; i < marked.pictures.size() && !paired; ++i) {
                if (!result.pictures[i].link && marked.pictures[i].marker == marker) paired = i;
            }
            if (paired) result.pictures[*paired].link = link;
        }
        result.link_accounts.push_back({link, paired});
        // Each line leaves the list together with one line break.
        new_links = replace_text(new_links, link, Text(), 1, 1, Case::ignore);
        new_links = replace_text(new_links, kLineBreak, Text(), 1, 1, Case::ignore);
    }

    result.code = code;
    result.links = std::move(new_links);
    result.clipboard = std::move(code);
    result.message = message_done();
    result.picture_path_spent = true;
    return result;
}

}  // namespace kelvane
