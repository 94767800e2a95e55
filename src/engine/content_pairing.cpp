#include "engine/content_pairing.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace kelvane {
namespace {

// A picture and a link alike at the coarse grain; a candidate when they
// are alike at the fine grain too. The others still count as rivals.
struct Candidate {
    bool scaled;      // the pixel sizes differ
    double distance;  // print_distance
    double fine;      // fine_distance
    std::size_t picture;
    std::size_t link;
    bool admitted;    // may_show
};

bool same_picture(const PicturePrint& a, const PicturePrint& b) {
    return a.width == b.width && a.height == b.height && print_distance(a, b) <= kSamePicture &&
           fine_distance(a, b) <= kSameFine;
}

// A copy of another width was resampled: the more it was scaled, the more
// its fine cells differ.
double fine_threshold(int picture_width, int link_width) {
    if (picture_width == link_width) return kFineSameWidth;
    const double scale = static_cast<double>(link_width) / static_cast<double>(picture_width);
    return scale >= 0.8 && scale <= 1.25 ? kFineRescaled : kFineScaled;
}

std::optional<Candidate> candidate(const std::vector<std::optional<PicturePrint>>& pictures,
                                   const std::vector<std::optional<PicturePrint>>& links, std::size_t i,
                                   std::size_t j) {
    if (!pictures[i] || !links[j]) return std::nullopt;
    const PicturePrint& picture = *pictures[i];
    const PicturePrint& link = *links[j];
    // Each distance worked out once, the fine one only when needed.
    if (!sizes_can_match(picture.width, picture.height, link.width, link.height)) return std::nullopt;
    const double distance = print_distance(picture, link);
    if (distance >= kContentThreshold) return std::nullopt;
    const double fine = fine_distance(picture, link);
    return Candidate{picture.width != link.width || picture.height != link.height, distance, fine, i, j,
                     fine < fine_threshold(picture.width, link.width)};
}

// `rival` makes `c` uncertain: it is as near in pixel size and comes as close.
bool too_close(const Candidate& c, const Candidate& rival) {
    return (!rival.scaled || c.scaled) && rival.distance < c.distance + kContentMargin &&
           rival.fine < c.fine * kFineRatio + kFineSlack;
}

ContentPairing pair_candidates(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links,
                               std::vector<Candidate> candidates) {
    std::vector<std::vector<std::size_t>> of_picture(pictures.size());
    std::vector<std::vector<std::size_t>> of_link(links.size());
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.scaled, a.distance, a.picture, a.link) < std::tie(b.scaled, b.distance, b.picture, b.link);
    });
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        of_picture[candidates[c].picture].push_back(c);
        of_link[candidates[c].link].push_back(c);
    }

    std::vector<bool> picture_taken(pictures.size(), false);
    std::vector<bool> link_taken(links.size(), false);
    const auto free = [&](const Candidate& c) { return !picture_taken[c.picture] && !link_taken[c.link]; };
    // No other free picture or link alike at the coarse grain, as near in
    // pixel size, comes as close, unless it shows the same picture: one that
    // is no candidate itself still shows that the fine grain cannot tell.
    const auto clear = [&](const Candidate& c) {
        for (const std::size_t k : of_link[c.link]) {
            const Candidate& rival = candidates[k];
            if (rival.picture == c.picture || picture_taken[rival.picture]) continue;
            if (too_close(c, rival) && !same_picture(*pictures[c.picture], *pictures[rival.picture])) {
                return false;
            }
        }
        for (const std::size_t k : of_picture[c.picture]) {
            const Candidate& rival = candidates[k];
            if (rival.link == c.link || link_taken[rival.link]) continue;
            if (too_close(c, rival) && !same_picture(*links[c.link], *links[rival.link])) {
                return false;
            }
        }
        return true;
    };

    // A scaled copy's fine cells differ by resampling nearly as much as a
    // look-alike's: it pairs only well inside its picture's fine distance
    // from the nearest look-alike among the pictures, so the upload of a
    // slice that is not among them is not taken for its look-alike. Pictures
    // that are the same picture are no look-alikes: either may pair.
    std::vector<std::optional<double>> look_alike(pictures.size());
    const auto look_alike_distance = [&](std::size_t i) {
        if (!look_alike[i]) {
            double nearest = std::numeric_limits<double>::infinity();
            const PicturePrint& picture = *pictures[i];
            for (std::size_t k = 0; k < pictures.size(); ++k) {
                if (k == i || !pictures[k]) continue;
                const PicturePrint& other = *pictures[k];
                if (!sizes_can_match(picture.width, picture.height, other.width, other.height) ||
                    print_distance(picture, other) >= kContentThreshold || same_picture(picture, other)) {
                    continue;
                }
                nearest = std::min(nearest, fine_distance(picture, other));
            }
            look_alike[i] = nearest;
        }
        return *look_alike[i];
    };
    const auto apart_from_look_alikes = [&](const Candidate& c) {
        if (!c.scaled) return true;
        const bool far = fine_threshold(pictures[c.picture]->width, links[c.link]->width) == kFineScaled;
        return c.fine < (far ? kLookAlikeShareScaled : kLookAlikeShareRescaled) * look_alike_distance(c.picture);
    };

    // A pair takes both out of the others' way: exact pixel sizes, then closer pairs go first.
    ContentPairing result;
    for (const Candidate& c : candidates) {
        if (!c.admitted || !free(c) || !clear(c) || !apart_from_look_alikes(c)) continue;
        picture_taken[c.picture] = true;
        link_taken[c.link] = true;
        result.pairs.push_back({c.picture, c.link, c.distance});
    }
    // What is left free with a candidate was too close to call.
    std::vector<bool> uncertain_picture(pictures.size(), false);
    std::vector<bool> uncertain_link(links.size(), false);
    for (const Candidate& c : candidates) {
        if (!c.admitted || !free(c)) continue;
        uncertain_picture[c.picture] = true;
        uncertain_link[c.link] = true;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (uncertain_picture[i]) result.uncertain_pictures.push_back(i);
    }
    for (std::size_t j = 0; j < links.size(); ++j) {
        if (uncertain_link[j]) result.uncertain_links.push_back(j);
    }
    return result;
}

}  // namespace

bool may_show(const PicturePrint& picture, const PicturePrint& link) {
    const std::optional<Candidate> c = candidate({picture}, {link}, 0, 0);
    return c && c->admitted;
}

ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links) {
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = 0; j < links.size(); ++j) {
            if (const auto c = candidate(pictures, links, i, j)) candidates.push_back(*c);
        }
    }
    return pair_candidates(pictures, links, std::move(candidates));
}

ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links, const ProposedPairs& proposed) {
    std::vector<Candidate> candidates;
    for (const auto& [i, j] : proposed) {
        if (const auto c = candidate(pictures, links, i, j)) candidates.push_back(*c);
    }
    return pair_candidates(pictures, links, std::move(candidates));
}

}  // namespace kelvane
