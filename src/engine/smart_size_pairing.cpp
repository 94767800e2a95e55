#include <optional>

#include "engine/smart_mode.h"

namespace kelvane {
namespace {

// The first picture still without a link whose local file has `size` bytes.
std::optional<std::size_t> free_picture_of_size(const LocalPictures& local, const std::vector<PictureAccount>& pictures,
                                                std::int64_t size) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i].link && local.sizes[i] > 0 && local.sizes[i] == size) return i;
    }
    return std::nullopt;
}

}  // namespace

SmartPairing pair_by_size(const LocalPictures& local, const TextArray& lines, const std::vector<LinkMeasure>& measures) {
    const SizeRule rule = local.size_rule();
    SmartPairing pairing{.pictures = local.pictures, .links = {}};
    for (std::size_t j = 0; j < lines.size(); ++j) {
        LinkAccount account{.link = lines[j], .measure = measures[j]};
        if (!measures[j].ok() || measures[j].size <= 0) {
            account.unused = LinkUnused::download_failed;
            pairing.links.push_back(std::move(account));
            continue;
        }
        // The sizes the rule pairs the download with, in the order they are tried.
        const auto picture_sizes = SizeRule::picture_sizes_for(measures[j].size);
        for (std::size_t k = 0; k < picture_sizes.size() && !account.picture; ++k) {
            const std::optional<std::size_t> picture = free_picture_of_size(local, pairing.pictures, picture_sizes[k]);
            if (!picture) continue;
            pairing.pictures[*picture].link = lines[j];
            pairing.pictures[*picture].pairing = k == 0 ? Pairing::by_size : Pairing::by_fallback;
            account.picture = picture;
        }
        if (!account.picture) {
            account.unused = rule.pairs(measures[j].size) ? LinkUnused::size_taken : LinkUnused::no_picture_of_size;
        }
        pairing.links.push_back(std::move(account));
    }
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        if (pairing.pictures[i].link) continue;
        pairing.pictures[i].unpaired =
            local.sizes[i] > 0 ? PictureUnpaired::no_link_of_size : PictureUnpaired::local_missing;
    }
    return pairing;
}

}  // namespace kelvane
