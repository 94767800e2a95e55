#include <numeric>
#include <optional>

#include "engine/smart_mode.h"

namespace kelvane {
namespace {

// Groups of pictures and lines tied to one another by sizes that pair.
class SizeGroups {
public:
    explicit SizeGroups(std::size_t members) : parent_(members) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t root(std::size_t member) {
        while (parent_[member] != member) member = parent_[member] = parent_[parent_[member]];
        return member;
    }
    void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

private:
    std::vector<std::size_t> parent_;
};

}  // namespace

std::vector<std::int64_t> download_sizes(const std::vector<LinkAccount>& links) {
    std::vector<std::int64_t> sizes(links.size(), 0);
    for (std::size_t j = 0; j < links.size(); ++j) {
        if (links[j].measure.ok() && links[j].measure.size > 0) sizes[j] = links[j].measure.size;
    }
    return sizes;
}

SmartPairing pair_by_size(const LocalPictures& local, const TextArray& lines, const std::vector<LinkMeasure>& measures) {
    SmartPairing pairing{.pictures = local.pictures, .links = {}};
    for (std::size_t j = 0; j < lines.size(); ++j) {
        LinkAccount account{.link = lines[j], .measure = measures[j]};
        if (!measures[j].ok() || measures[j].size <= 0) account.unused = LinkUnused::download_failed;
        pairing.links.push_back(std::move(account));
    }
    const std::size_t pictures = pairing.pictures.size();
    const std::vector<SizeCandidate> candidates = size_candidates(local.sizes, download_sizes(pairing.links));
    SizeGroups groups(pictures + lines.size());
    for (const SizeCandidate& c : candidates) groups.join(c.picture, pictures + c.download);
    // Pictures and lines per group; a group of one of each is one candidate.
    std::vector<std::size_t> members(pictures + lines.size(), 0);
    for (std::size_t m = 0; m < members.size(); ++m) ++members[groups.root(m)];

    for (std::size_t i = 0; i < pictures; ++i) {
        pairing.pictures[i].unpaired =
            local.sizes[i] > 0 ? PictureUnpaired::no_link_of_size : PictureUnpaired::local_missing;
    }
    for (LinkAccount& link : pairing.links) {
        if (link.unused != LinkUnused::download_failed) link.unused = LinkUnused::no_picture_of_size;
    }
    for (const SizeCandidate& c : candidates) {
        PictureAccount& picture = pairing.pictures[c.picture];
        LinkAccount& link = pairing.links[c.download];
        if (members[groups.root(c.picture)] > 2) {
            picture.unpaired = PictureUnpaired::same_size_undecided;
            link.unused = LinkUnused::same_size_undecided;
            continue;
        }
        picture.link = link.link;
        picture.pairing = c.exact ? Pairing::by_size : Pairing::by_fallback;
        picture.unpaired = PictureUnpaired::none;
        link.picture = c.picture;
        link.unused = LinkUnused::none;
    }
    return pairing;
}

}  // namespace kelvane
