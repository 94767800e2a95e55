#include "engine/smart_mode.h"

#include <string>
#include <utility>

#include "engine/links_in_code.h"
#include "engine/messages.h"
#include "engine/size_witness.h"
#include "engine/slice_code.h"

namespace kelvane {
namespace {

ReplaceResult cancelled_result() { return ReplaceResult::unchanged(ReplaceResult::Outcome::cancelled); }

// No local file of the code's pictures was found: nothing is downloaded, and
// the result names each picture looked for.
ReplaceResult nothing_found_result(const LocalPictures& local) {
    ReplaceResult result = ReplaceResult::unchanged(ReplaceResult::Outcome::refused);
    result.pictures = local.pictures;
    for (PictureAccount& picture : result.pictures) picture.unpaired = PictureUnpaired::local_missing;
    result.links_in_code = local.links_in_code.size();
    result.message = message_no_local_pictures(result);
    result.details = result_details(result);
    return result;
}

}  // namespace

ReplaceResult replace_smart(const ReplaceRequest& request, PictureProbe& probe, const RunHooks& hooks) {
    const std::optional<LocalPictures> local = find_local_pictures(request.code, request.picture_path, probe, hooks);
    if (!local || hooks.cancelled()) return cancelled_result();
    if (!local->any_found()) return nothing_found_result(*local);

    static const std::atomic<bool> never(false);
    const TextArray all_lines = link_lines(request.links);
    // Lines the code holds already are set aside: never measured, never paired.
    const TextArray lines = lines_not_in_code(all_lines, local->links_in_code);
    // With no line left to measure nothing is downloaded, and no progress is shown.
    std::optional<std::vector<LinkMeasure>> measures = std::vector<LinkMeasure>{};
    if (!lines.empty()) {
        measures = probe.measure_links(
            lines, local->size_rule(),
            [&](std::size_t done, std::size_t total) {
                hooks.report(message_downloading_pictures(static_cast<std::int64_t>(done),
                                                          static_cast<std::int64_t>(total)));
            },
            hooks.cancel != nullptr ? *hooks.cancel : never);
    }
    // Never index past the measures: a count that does not match the lines pairs nothing.
    if (!measures || measures->size() != lines.size() || hooks.cancelled()) return cancelled_result();

    std::optional<SmartPairing> pairing = pair_left_by_content(*local, pair_by_size(*local, lines, *measures), probe, hooks);
    if (!pairing || hooks.cancelled()) return cancelled_result();
    pairing = witness_code_sizes(*local, std::move(*pairing), probe, hooks);
    if (!pairing || hooks.cancelled()) return cancelled_result();
    pairing->links = with_lines_in_code(all_lines, local->links_in_code, std::move(pairing->links));
    return finish_smart_result(*local, std::move(*pairing));
}

ReplaceResult finish_smart_result(const LocalPictures& local, SmartPairing pairing) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.pictures = std::move(pairing.pictures);
    result.link_accounts = std::move(pairing.links);
    result.links_in_code = local.links_in_code.size();
    // With downloads failed, a picture no download matched may be one of theirs.
    if (result.links_failed() > 0) {
        for (PictureAccount& picture : result.pictures) {
            if (picture.unpaired == PictureUnpaired::no_link_of_size ||
                picture.unpaired == PictureUnpaired::no_link_of_size_or_content) {
                picture.unpaired = PictureUnpaired::link_download_failed;
            }
        }
    }

    // Every tag of a paired picture takes its link; the others keep their src.
    std::vector<std::optional<Text>> values;
    values.reserve(local.tags.size());
    for (const std::size_t picture : local.picture_of_tag) values.push_back(result.pictures[picture].link);
    result.code = replace_picture_refs(local.code, local.tags, values);

    // The link box keeps the lines that took no picture, one per line.
    std::string unused;
    for (const LinkAccount& link : result.link_accounts) {
        if (link.picture || link.unused == LinkUnused::already_in_code) continue;
        if (!unused.empty()) unused += kLineBreak;
        unused += link.link.bytes();
    }
    result.links = Text(std::move(unused));

    // With no picture paired the code is as it was: the clipboard keeps what it holds.
    if (result.pictures_without_link() < result.pictures.size()) result.clipboard = result.code;
    result.message = message_smart_done(result);
    result.details = result_details(result);
    return result;
}

}  // namespace kelvane
