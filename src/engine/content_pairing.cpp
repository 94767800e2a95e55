#include "engine/content_pairing.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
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

}  // namespace

ContentPairing pair_by_content(const std::vector<std::optional<PicturePrint>>& pictures,
                               const std::vector<std::optional<PicturePrint>>& links) {
    std::vector<Candidate> candidates;
    std::vector<std::vector<std::size_t>> of_picture(pictures.size());
    std::vector<std::vector<std::size_t>> of_link(links.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i]) continue;
        for (std::size_t j = 0; j < links.size(); ++j) {
            if (!links[j]) continue;
            if (!sizes_can_match(pictures[i]->width, pictures[i]->height, links[j]->width, links[j]->height)) continue;
            const double distance = print_distance(*pictures[i], *links[j]);
            if (distance < kContentThreshold) candidates.push_back({distance, i, j});
        }
    }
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

void pair_remaining_by_content(const LocalPictures& local, PictureSizes& sizes, ReplaceResult& result) {
    std::vector<std::size_t> link_index;
    std::vector<std::optional<PicturePrint>> link_prints;
    for (std::size_t j = 0; j < result.link_accounts.size(); ++j) {
        const LinkAccount& account = result.link_accounts[j];
        if (account.picture || account.unused != LinkUnused::no_picture_of_size || !account.measure.print) continue;
        link_index.push_back(j);
        link_prints.push_back(account.measure.print);
    }
    if (link_prints.empty()) return;

    std::vector<std::size_t> picture_index;
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        if (!result.pictures[i].link && i < local.sizes.size() && local.sizes[i] > 0) picture_index.push_back(i);
    }
    if (picture_index.empty()) return;
    std::vector<std::optional<PicturePrint>> picture_prints(picture_index.size());
    // Decoding is most of the work: a few files at a time.
    std::atomic<std::size_t> next{0};
    const auto decode = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < picture_index.size();) {
            picture_prints[k] = sizes.local_print(result.pictures[picture_index[k]].local_path);
        }
    };
    std::vector<std::thread> threads;
    const std::size_t workers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                       picture_index.size());
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(decode);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, take every file
        }
    }
    decode();
    for (std::thread& thread : threads) thread.join();

    const ContentPairing pairing = pair_by_content(picture_prints, link_prints);
    if (pairing.pairs.empty() && pairing.uncertain_links.empty()) return;
    for (const ContentPairing::Pair& pair : pairing.pairs) {
        const std::size_t i = picture_index[pair.picture];
        const std::size_t j = link_index[pair.link];
        result.pictures[i].link = result.link_accounts[j].link;
        result.pictures[i].pairing = Pairing::by_content;
        result.pictures[i].unpaired = PictureUnpaired::none;
        result.link_accounts[j].picture = i;
        result.link_accounts[j].unused = LinkUnused::none;
    }
    for (const std::size_t p : pairing.uncertain_pictures) {
        result.pictures[picture_index[p]].unpaired = PictureUnpaired::similar_pictures;
    }
    for (const std::size_t l : pairing.uncertain_links) {
        result.link_accounts[link_index[l]].unused = LinkUnused::similar_pictures;
    }
    finish_smart_result(local, result);
}

}  // namespace kelvane
