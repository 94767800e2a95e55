#include "engine/replace_command.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/link_cleaning.h"
#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/sequence_mode.h"
#include "engine/slice_code.h"
#include "engine/smart_mode.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// "http:" or "https:" in exact case, or a protocol-relative link.
bool holds_links(const Text& links) {
    if (find_text(links, kLinkSchemeHttp, 1, Case::exact) != -1 ||
        find_text(links, kLinkSchemeHttps, 1, Case::exact) != -1) {
        return true;
    }
    // Bytes, not characters: the reader takes a link after a stray lead byte too.
    if (links.bytes().find("//") == std::string_view::npos) return false;
    const std::vector<LinkLine> lines = read_link_lines(links);
    return std::any_of(lines.begin(), lines.end(), [](const LinkLine& line) {
        return std::any_of(line.links.begin(), line.links.end(),
                           [](const Text& link) { return link.bytes().starts_with("//"); });
    });
}

// The lines of the list that hold no link are named in the message and stay in the link box.
ReplaceResult with_lines_without_link(ReplaceResult result, const Text& links) {
    if (result.outcome != ReplaceResult::Outcome::replaced) return result;
    std::vector<LinkLine> without_link = read_link_lines(links);
    std::erase_if(without_link, [](const LinkLine& line) { return !line.links.empty() || line.written.empty(); });
    if (without_link.empty()) return result;
    std::string box = result.links.bytes();
    for (const LinkLine& line : without_link) {
        if (!box.empty()) box += kLineBreak;
        box += line.written.bytes();
    }
    result.links = Text(std::move(box));
    result.message = message_with_lines_without_link(result.message, without_link);
    for (const LinkLine& line : without_link) result.lines_without_link.push_back({line.number, line.written});
    result.details = result_details(result);
    return result;
}

ReplaceResult refused(Text message) {
    return ReplaceResult::unchanged(ReplaceResult::Outcome::refused, std::move(message));
}

}  // namespace

std::optional<ReplaceResult> refuse(const ReplaceRequest& request) {
    if (find_picture_refs(request.code).empty()) return refused(message_code_not_recognised());
    if (is_blank_list(request.links)) return refused(message_links_missing());
    if (!holds_links(request.links)) return refused(message_links_not_recognised());
    return std::nullopt;
}

ReplaceResult run_replace(const ReplaceRequest& request, PictureProbe& probe, const RunHooks& hooks) {
    if (std::optional<ReplaceResult> refusal = refuse(request)) return std::move(*refusal);
    switch (request.mode) {
        case Mode::sequence:
            return with_lines_without_link(replace_in_sequence(request.code, request.links), request.links);
        case Mode::smart:
            return with_lines_without_link(replace_smart(request, probe, hooks), request.links);
    }
    return refused(Text());
}

}  // namespace kelvane
