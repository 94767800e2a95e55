#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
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

// Replaces the first occurrence of `marker` that is not the beginning of a
// longer marker: zoquat1200 must not take the front of zoquat12000.
Text replace_whole_marker(const Text& code, const Text& marker, const Text& link) {
    std::int32_t from = 1;
    for (;;) {
        const std::int32_t found = find_text(code, marker, from, false);
        if (found == -1) return code;
        const std::int32_t after = found + text_length(marker);
        if (!starts_with_digit(mid_text(code, after, 1))) {
            return replace_text(code, marker, link, found, 1, true);
        }
        from = after;
    }
}

// First sweep: every src of the code becomes the size marker of its local
// picture, found under the path prefix held in 编辑框_路径.
void mark_local_sizes(Window& window, PictureSizes& sizes, PatternMatcher& matcher) {
    Text code = window.text(EditBox::编辑框1);
    const std::int32_t tags = count_occurrences(code, kTagStart);
    std::int32_t pos = 0;
    for (std::int32_t i = 1; i <= tags; ++i) {
        const std::int32_t b = find_text(code, kTagStart, pos, false);
        const Text src = text_between(code, kSrcFront, kSrcBack, b);
        if (compare_text(src, Text()) == 0) {
            pos = b + kSrcFrame;
            continue;
        }
        const Text local_name = concat_text({window.text(EditBox::编辑框_路径), file_name_tail(matcher, src)});
        const auto show_progress = [&window, i, tags] {
            window.set_status_text(1, message_reading_local_pictures(i, tags));
        };
        const Text marker = size_marker(to_text(sizes.local_size_in_run(local_name, show_progress)));
        code = replace_text(code, src, marker, 1, 1, false);
        window.set_text(EditBox::编辑框1, code);
        // Just after the quote that now closes the marker.
        pos = b + text_length(marker) + kSrcFrame;
    }
}

// The download size of every line, in line order, with the downloads' progress
// in pane 1; nothing when the run was stopped meanwhile.
std::optional<std::vector<std::int64_t>> measure_links(Window& window, PictureSizes& sizes, const TextArray& lines) {
    const auto show_progress = [&window](std::size_t done, std::size_t total) {
        window.set_status_text(1, message_downloading_pictures(static_cast<std::int64_t>(done),
                                                               static_cast<std::int64_t>(total)));
    };
    std::optional<std::vector<std::int64_t>> sizes_in_line_order = sizes.link_sizes(lines, show_progress);
    // Never index past the sizes: a count that does not match the lines pairs nothing.
    if (sizes_in_line_order && sizes_in_line_order->size() != lines.size()) return std::nullopt;
    return sizes_in_line_order;
}

// Second sweep: each line replaces the marker of its size, in line order, and
// leaves 编辑框2 together with one line break.
void pair_links_by_size(Window& window, const TextArray& lines, const std::vector<std::int64_t>& link_sizes) {
    Text code = window.text(EditBox::编辑框1);
    Text links = window.text(EditBox::编辑框2);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const Text& link = lines[j];
        Text size_text = to_text(link_sizes[j]);
        // The bare digits anywhere in the code count as found.
        if (find_text(code, size_text, 1, false) == -1) {
            size_text = to_text(to_number(size_text) + kSizeFallback);
        }
        code = replace_whole_marker(code, size_marker(size_text), link);
        window.set_text(EditBox::编辑框1, code);
        links = replace_text(links, link, Text(), 1, 1, false);
        window.set_text(EditBox::编辑框2, links);
        links = replace_text(links, kLineBreak, Text(), 1, 1, false);
        window.set_text(EditBox::编辑框2, links);
    }
}

}  // namespace

void replace_by_size(Window& window, PictureSizes& sizes) {
    PatternMatcher matcher;

    // 编辑框_路径 holds the path prefix for the length of the run.
    const Text path = window.text(EditBox::编辑框_路径);
    window.set_text(EditBox::编辑框_路径, replace_text(path, file_name_tail(matcher, path), Text(), 1, 1, false));
    window.list_clear();

    mark_local_sizes(window, sizes, matcher);

    const TextArray lines = split_text(window.text(EditBox::编辑框2), Text(kLineBreak), std::nullopt);
    const std::optional<std::vector<std::int64_t>> link_sizes = measure_links(window, sizes, lines);
    // A stopped run (the window is closing) leaves the links, the clipboard and the path as they are.
    if (!link_sizes) return;
    pair_links_by_size(window, lines, *link_sizes);

    window.set_clipboard_text(window.text(EditBox::编辑框1));
    window.set_status_text(1, message_done());
    window.set_text(EditBox::编辑框_路径, Text());
}

}  // namespace kelvane
