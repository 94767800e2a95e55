#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "engine/src_walk.h"
#include "text/char_scan.h"
#include "text/text_ops.h"

namespace kelvane {

ReplaceResult replace_in_sequence(const Text& code, const Text& links) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;

    // Every src of the code, in code order; the code is not changed meanwhile.
    SrcWalk walk(code);
    while (std::optional<Text> src = walk.next(code)) {
        walk.passed(*src);
        result.pictures.push_back({std::move(*src), std::nullopt});
    }

    // Each pass empties the line it used but keeps its line break, so line j
    // of the list as it now stands is always the j-th line the user pasted.
    Text new_code = code;
    Text new_links = links;
    std::int32_t without_link = 0;
    for (std::size_t j = 0; j < result.pictures.size(); ++j) {
        // Line j, found without splitting the rest of the list.
        const std::optional<std::string_view> line = char_scan::split_member(new_links.bytes(), kLineBreak, j);
        if (!line) {
            ++without_link;  // the src keeps its local path
            continue;
        }
        const Text link(*line);
        PictureAccount& picture = result.pictures[j];
        new_code = replace_text(new_code, picture.src, link, 1, 1, Case::ignore);
        new_links = replace_text(new_links, link, Text(), 1, 1, Case::ignore);
        picture.link = link;
        result.link_accounts.push_back({link, j});
    }
    // The lines no picture took, in order.
    if (char_scan::split_member(links.bytes(), kLineBreak, result.pictures.size())) {
        const TextArray lines = split_text(links, Text(kLineBreak), std::nullopt);
        for (std::size_t j = result.pictures.size(); j < lines.size(); ++j) {
            result.link_accounts.push_back({lines[j], std::nullopt});
        }
    }

    result.code = new_code;
    result.links = std::move(new_links);
    result.clipboard = std::move(new_code);
    result.message = without_link == 0 ? message_done() : message_done_with_missing_links(without_link);
    return result;
}

}  // namespace kelvane
