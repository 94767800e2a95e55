#include "engine/content_pairing.h"

#include <algorithm>
#include <tuple>

namespace kelvane {
namespace {

struct Candidate {
    double distance;
    std::size_t picture;
    std::size_t link;
};

bool same_picture(const PicturePrint& a, const PicturePrint& b) {
    return a.width == b.width && a.height == b.height && print_distance(a, b) <= kSamePicture;
}

std::optional<Candidate> candidate(const std::vector<std::optional<PicturePrint>>& pictures,
                                   const std::vector<std::optional<PicturePrint>>& links, std::size_t i,
                                   std::size_t j) {
    if (!pictures[i] || !links[j] || !may_show(*pictures[i], *links[j])) return std::nullopt;
    return Candidate{print_distance(*pictures[i], *links[j]), i, j};
}

ContentPairing pair_candidates(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links,
                               std::vector<Candidate> candidates) {
    std::vector<std::vector<std::size_t>> of_picture(pictures.size());
    std::vector<std::vector<std::size_t>> of_link(links.size());
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.distance, a.picture, a.link) < std::tie(b.distance, b.picture, b.link);
    });
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        of_picture[candidates[c].picture].push_back(c);
        of_link[candidates[c].link].push_back(c);
    }

    std::vector<bool> picture_taken(pictures.size(), false);
    std::vector<bool> link_taken(links.size(), false);
    const auto free = [&](const Candidate& c) { return !picture_taken[c.picture] && !link_taken[c.link]; };
    // No other free candidate of its picture or link comes near it, unless it
    // shows the same picture.
    const auto clear = [&](const Candidate& c) {
        for (const std::size_t k : of_link[c.link]) {
            const Candidate& rival = candidates[k];
            if (rival.picture == c.picture || picture_taken[rival.picture]) continue;
            if (rival.distance < c.distance + kContentMargin &&
                !same_picture(*pictures[c.picture], *pictures[rival.picture])) {
                return false;
            }
        }
        for (const std::size_t k : of_picture[c.picture]) {
            const Candidate& rival = candidates[k];
            if (rival.link == c.link || link_taken[rival.link]) continue;
            if (rival.distance < c.distance + kContentMargin && !same_picture(*links[c.link], *links[rival.link])) {
                return false;
            }
        }
        return true;
    };

    // A pair takes both out of the others' way: closer pairs go first.
    ContentPairing result;
    for (const Candidate& c : candidates) {
        if (!free(c) || !clear(c)) continue;
        picture_taken[c.picture] = true;
        link_taken[c.link] = true;
        result.pairs.push_back({c.picture, c.link, c.distance});
    }
    // What is left free with a candidate was too close to call.
    std::vector<bool> uncertain_picture(pictures.size(), false);
    std::vector<bool> uncertain_link(links.size(), false);
    for (const Candidate& c : candidates) {
        if (!free(c)) continue;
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
    return sizes_can_match(picture.width, picture.height, link.width, link.height) &&
           print_distance(picture, link) < kContentThreshold;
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
