#include "engine/size_witness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvane {
namespace {

// The first of `declared` that `picture` does not fit.
std::optional<SizeMismatch> first_misfit(const std::vector<DeclaredSize>& declared,
                                         const std::optional<PixelSize>& picture, bool of_download) {
    if (!picture) return std::nullopt;
    for (const DeclaredSize& size : declared) {
        if (!fits_declared_size(size, *picture)) {
            return SizeMismatch{.code = size, .picture = *picture, .of_download = of_download};
        }
    }
    return std::nullopt;
}

}  // namespace

bool fits_declared_size(const DeclaredSize& declared, const PixelSize& picture) {
    if (picture.width <= 1 || picture.height <= 1) return true;
    const double scale = declared.width / picture.width;
    const double tolerance = kDeclaredSizeTolerance * std::max(1.0, scale);
    const double height_at_width = picture.height * scale;
    const double width_at_height = picture.width * declared.height / picture.height;
    return std::abs(height_at_width - declared.height) <= tolerance ||
           std::abs(width_at_height - declared.width) <= tolerance;
}

std::optional<SmartPairing> witness_code_sizes(const LocalPictures& local, SmartPairing pairing, PictureProbe& probe,
                                               const RunHooks& hooks) {
    // The distinct sizes the tags of each picture declare.
    std::vector<std::vector<DeclaredSize>> declared(pairing.pictures.size());
    for (std::size_t t = 0; t < local.tags.size() && t < local.picture_of_tag.size(); ++t) {
        const std::optional<DeclaredSize>& size = local.tags[t].declared;
        if (!size || local.picture_of_tag[t] >= declared.size()) continue;
        std::vector<DeclaredSize>& sizes = declared[local.picture_of_tag[t]];
        if (std::find(sizes.begin(), sizes.end(), *size) == sizes.end()) sizes.push_back(*size);
    }
    // What each picture paired by content's download shows.
    std::vector<std::optional<PixelSize>> shown(pairing.pictures.size());
    for (const LinkAccount& link : pairing.links) {
        if (!link.picture || *link.picture >= shown.size() || !link.measure.print ||
            pairing.pictures[*link.picture].pairing != Pairing::by_content) {
            continue;
        }
        shown[*link.picture] = PixelSize{.width = link.measure.print->width, .height = link.measure.print->height};
    }
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        if (declared[i].empty() || i >= local.sizes.size() || local.sizes[i] <= 0) continue;
        if (hooks.cancelled()) return std::nullopt;
        PictureAccount& picture = pairing.pictures[i];
        picture.size_mismatch = first_misfit(declared[i], probe.local_pixel_size(picture.local_path), false);
        if (!picture.size_mismatch) picture.size_mismatch = first_misfit(declared[i], shown[i], true);
    }
    return pairing;
}

}  // namespace kelvane
