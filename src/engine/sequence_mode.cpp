#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "text/char_scan.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// Puts every src of the code into the work list, in the order of the code.
void collect_srcs(Window& window, const Text& code) {
    window.list_clear();
    const std::int32_t tags = count_occurrences(code, kTagStart);
    std::int32_t pos = 0;
    for (std::int32_t i = 1; i <= tags; ++i) {
        // A tag in capitals is counted but not found: b is then -1 and the src
        // is taken from the beginning of the code.
        const std::int32_t b = find_text(code, kTagStart, pos, false);
        const Text src = text_between(code, kSrcFront, kSrcBack, b);
        window.list_set_text(window.list_append(), 0, src);
        pos = b + text_length(src) + kSrcFrame;
    }
}

}  // namespace

void replace_in_sequence(Window& window) {
    Text code = window.text(EditBox::编辑框1);
    collect_srcs(window, code);

    // Each pass empties the line it used but keeps its line break, so element j
    // of a fresh split is always the j-th line the user pasted. The boxes are
    // written after every pass; the locals hold the same texts.
    Text links = window.text(EditBox::编辑框2);
    const std::int32_t entries = window.list_count();
    std::int32_t without_link = 0;
    for (std::int32_t j = 1; j <= entries; ++j) {
        // Line j of a fresh split, found without splitting the rest of the list.
        const std::optional<std::string_view> line =
            char_scan::split_member(links.bytes(), kLineBreak, static_cast<std::size_t>(j - 1));
        if (!line) {
            ++without_link;  // the src keeps its local path
            continue;
        }
        const Text link(*line);
        code = replace_text(code, window.list_get_text(j - 1, 0), link, 1, 1, false);
        window.set_text(EditBox::编辑框1, code);
        links = replace_text(links, link, Text(), 1, 1, false);
        window.set_text(EditBox::编辑框2, links);
    }

    window.set_clipboard_text(code);
    window.set_status_text(1, without_link == 0 ? message_done() : message_done_with_missing_links(without_link));
}

}  // namespace kelvane
