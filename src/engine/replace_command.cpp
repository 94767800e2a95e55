#include "engine/replace_command.h"

#include <map>
#include <string>

#include "engine/content_pairing.h"
#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/slice_code.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

bool holds_links(const Text& links) {
    return find_text(links, kLinkSchemeHttp, 1, Case::exact) != -1 ||
           find_text(links, kLinkSchemeHttps, 1, Case::exact) != -1;
}

bool cancelled(const RunHooks& hooks) { return hooks.cancel != nullptr && hooks.cancel->load(); }

ReplaceResult cancelled_result() {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::cancelled;
    return result;
}

ReplaceResult refused(Text message) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::refused;
    result.message = std::move(message);
    return result;
}

void report(const RunHooks& hooks, const Text& message) {
    if (hooks.progress) hooks.progress(message);
}

ReplaceResult replace_by_size(const ReplaceRequest& request, PictureSizes& sizes, const RunHooks& hooks) {
    const LocalPictures local = find_local_pictures(
        request.code, request.picture_path,
        [&](const Text& path) { return cancelled(hooks) ? 0 : sizes.local_size(path); },
        [&](std::int32_t number, std::int32_t total) {
            report(hooks, message_reading_local_pictures(number, total));
        });
    if (cancelled(hooks)) return cancelled_result();

    static const std::atomic<bool> never(false);
    const TextArray lines = link_lines(request.links);
    const std::optional<std::vector<LinkMeasure>> measures = sizes.measure_links(
        lines, SizeRule(local.sizes),
        [&](std::size_t done, std::size_t total) {
            report(hooks, message_downloading_pictures(static_cast<std::int64_t>(done),
                                                       static_cast<std::int64_t>(total)));
        },
        hooks.cancel != nullptr ? *hooks.cancel : never);
    // Never index past the measures: a count that does not match the lines pairs nothing.
    if (!measures || measures->size() != lines.size() || cancelled(hooks)) return cancelled_result();
    ReplaceResult result = pair_by_size(local, lines, *measures);
    // What the sizes left apart may still pair by what the pictures show.
    pair_remaining_by_content(local, sizes, result);
    return result;
}

}  // namespace

std::vector<PictureAccount> distinct_pictures(const std::vector<PictureRef>& tags, std::vector<std::size_t>& picture_of_tag) {
    std::vector<PictureAccount> pictures;
    std::map<std::string, std::size_t> index;
    picture_of_tag.clear();
    for (const PictureRef& tag : tags) {
        const auto [it, added] = index.try_emplace(tag.value.bytes(), pictures.size());
        if (added) {
            pictures.push_back({.src = tag.value});
        } else {
            ++pictures[it->second].occurrences;
        }
        picture_of_tag.push_back(it->second);
    }
    return pictures;
}

std::optional<ReplaceResult> refuse(const ReplaceRequest& request) {
    if (find_picture_refs(request.code).empty()) return refused(message_code_not_recognised());
    if (!holds_links(request.links)) return refused(message_links_not_recognised());
    return std::nullopt;
}

ReplaceResult replace_and_copy(const ReplaceRequest& request, PictureSizes& sizes, const RunHooks& hooks) {
    if (std::optional<ReplaceResult> refusal = refuse(request)) return std::move(*refusal);
    switch (request.mode) {
        case Mode::sequence:
            return replace_in_sequence(request.code, request.links);
        case Mode::smart:
            return replace_by_size(request, sizes, hooks);
    }
    return refused(Text());
}

}  // namespace kelvane
