#include "engine/replace_command.h"

#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/sequence_mode.h"
#include "engine/slice_code.h"
#include "engine/smart_mode.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

bool holds_links(const Text& links) {
    return find_text(links, kLinkSchemeHttp, 1, Case::exact) != -1 ||
           find_text(links, kLinkSchemeHttps, 1, Case::exact) != -1;
}

ReplaceResult refused(Text message) {
    return ReplaceResult::unchanged(ReplaceResult::Outcome::refused, std::move(message));
}

}  // namespace

std::optional<ReplaceResult> refuse(const ReplaceRequest& request) {
    if (find_picture_refs(request.code).empty()) return refused(message_code_not_recognised());
    if (!holds_links(request.links)) return refused(message_links_not_recognised());
    return std::nullopt;
}

ReplaceResult run_replace(const ReplaceRequest& request, PictureProbe& probe, const RunHooks& hooks) {
    if (std::optional<ReplaceResult> refusal = refuse(request)) return std::move(*refusal);
    switch (request.mode) {
        case Mode::sequence:
            return replace_in_sequence(request.code, request.links);
        case Mode::smart:
            return replace_smart(request, probe, hooks);
    }
    return refused(Text());
}

}  // namespace kelvane
