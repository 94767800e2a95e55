#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/content_pairing.h"
#include "engine/messages.h"
#include "engine/smart_mode.h"

namespace kelvane {
namespace {

// The prints of the local files of `paths`, decoded a few at a time; each
// decoder looks at the cancel before each file. Nothing when cancelled. What
// a decoder throws stops the others and is thrown here, once all have ended.
std::optional<std::vector<std::optional<PicturePrint>>> decode_files(const std::vector<Text>& paths,
                                                                     PictureProbe& probe, const RunHooks& hooks) {
    std::vector<std::optional<PicturePrint>> prints(paths.size());
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto decode = [&] {
        try {
            for (std::size_t k; !failed && !hooks.cancelled() && (k = next.fetch_add(1)) < paths.size();) {
                prints[k] = probe.local_print(paths[k]);
            }
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    const std::size_t workers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), paths.size());
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(decode);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, take every file
        }
    }
    decode();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
    if (hooks.cancelled()) return std::nullopt;
    return prints;
}

// The prints of the local pictures, each file decoded once, when first asked for.
class LocalPrints {
public:
    explicit LocalPrints(std::size_t pictures) : prints_(pictures), decoded_(pictures, false) {}

    // Decodes the files of `wanted` not decoded yet; false when cancelled.
    bool decode(const std::vector<std::size_t>& wanted, const std::vector<PictureAccount>& pictures,
                PictureProbe& probe, const RunHooks& hooks) {
        std::vector<std::size_t> picture_index;
        std::vector<Text> paths;
        for (const std::size_t i : wanted) {
            if (decoded_[i]) continue;
            picture_index.push_back(i);
            paths.push_back(pictures[i].local_path);
        }
        if (paths.empty()) return true;
        std::optional<std::vector<std::optional<PicturePrint>>> prints = decode_files(paths, probe, hooks);
        if (!prints) return false;
        for (std::size_t k = 0; k < picture_index.size(); ++k) {
            prints_[picture_index[k]] = std::move((*prints)[k]);
            decoded_[picture_index[k]] = true;
        }
        return true;
    }
    const std::optional<PicturePrint>& of(std::size_t picture) const { return prints_[picture]; }

private:
    std::vector<std::optional<PicturePrint>> prints_;
    std::vector<bool> decoded_;
};

void pair(SmartPairing& pairing, std::size_t picture, std::size_t link, Pairing how,
          std::optional<double> distance = std::nullopt) {
    pairing.pictures[picture].link = pairing.links[link].link;
    pairing.pictures[picture].pairing = how;
    pairing.pictures[picture].unpaired = PictureUnpaired::none;
    pairing.pictures[picture].content_distance = distance;
    pairing.links[link].picture = picture;
    pairing.links[link].unused = LinkUnused::none;
}

bool undecided(const PictureAccount& picture) { return picture.unpaired == PictureUnpaired::same_size_undecided; }
bool undecided(const LinkAccount& link) { return link.unused == LinkUnused::same_size_undecided; }

// The lines sizes left undecided whose download was not printed (its length
// named one picture, so its body was not read): downloaded again, whole, for
// their prints. False when cancelled.
bool print_undecided_lines(SmartPairing& pairing, PictureProbe& probe, const RunHooks& hooks) {
    std::vector<std::size_t> unprinted;
    TextArray lines;
    for (std::size_t j = 0; j < pairing.links.size(); ++j) {
        const LinkAccount& link = pairing.links[j];
        if (!undecided(link) || link.measure.print || link.measure.not_a_picture) continue;
        unprinted.push_back(j);
        lines.push_back(link.link);
    }
    if (lines.empty()) return true;
    static const std::atomic<bool> never(false);
    // A rule that names no picture: every body is read and printed.
    const std::optional<std::vector<LinkMeasure>> measures = probe.measure_links(
        lines, SizeRule(),
        [&](std::size_t done, std::size_t total) {
            hooks.report(message_downloading_to_compare(static_cast<std::int64_t>(done),
                                                        static_cast<std::int64_t>(total)));
        },
        hooks.cancel != nullptr ? *hooks.cancel : never);
    if (!measures || hooks.cancelled()) return false;
    if (measures->size() != lines.size()) return true;
    for (std::size_t k = 0; k < unprinted.size(); ++k) {
        LinkMeasure& first = pairing.links[unprinted[k]].measure;
        const LinkMeasure& again = (*measures)[k];
        // A download that changed meanwhile tells nothing of the first.
        if (!again.ok() || again.size != first.size) continue;
        first.print = again.print;
        first.not_a_picture = again.not_a_picture;
    }
    return true;
}

// Pictures and lines whose sizes pair with more than one of the others:
// what they show decides, among the pairs their sizes allow. What it cannot
// compare (a file or a download that does not decode) pairs only when its
// sizes leave it no other choice; never by the order of the lines.
void decide_equal_sizes(const LocalPictures& local, SmartPairing& pairing, const LocalPrints& prints) {
    std::vector<SizeCandidate> edges;
    for (const SizeCandidate& c : size_candidates(local.sizes, download_sizes(pairing.links))) {
        if (undecided(pairing.pictures[c.picture]) && undecided(pairing.links[c.download])) edges.push_back(c);
    }
    std::vector<std::optional<PicturePrint>> picture_prints(pairing.pictures.size());
    std::vector<std::optional<PicturePrint>> link_prints(pairing.links.size());
    ProposedPairs proposed;
    for (const SizeCandidate& c : edges) {
        picture_prints[c.picture] = prints.of(c.picture);
        link_prints[c.download] = pairing.links[c.download].measure.print;
        proposed.emplace_back(c.picture, c.download);
    }
    const ContentPairing by_content = pair_by_content(picture_prints, link_prints, proposed);
    for (const ContentPairing::Pair& p : by_content.pairs) {
        const auto edge = std::find_if(edges.begin(), edges.end(), [&](const SizeCandidate& c) {
            return c.picture == p.picture && c.download == p.link;
        });
        pair(pairing, p.picture, p.link, edge->exact ? Pairing::by_size : Pairing::by_fallback, p.distance);
    }

    // An edge stays open while both ends are free and their prints do not
    // tell them apart.
    const auto open = [&](const SizeCandidate& c) {
        if (pairing.pictures[c.picture].link || pairing.links[c.download].picture) return false;
        const auto& picture = picture_prints[c.picture];
        const auto& link = link_prints[c.download];
        return !picture || !link || may_show(*picture, *link);
    };
    std::vector<std::size_t> open_of_picture(pairing.pictures.size(), 0);
    std::vector<std::size_t> open_of_link(pairing.links.size(), 0);
    for (const SizeCandidate& c : edges) {
        if (!open(c)) continue;
        ++open_of_picture[c.picture];
        ++open_of_link[c.download];
    }
    // A picture and a line left only each other pair by their sizes; that
    // takes nothing from any other.
    for (const SizeCandidate& c : edges) {
        if (open(c) && open_of_picture[c.picture] == 1 && open_of_link[c.download] == 1) {
            pair(pairing, c.picture, c.download, c.exact ? Pairing::by_size : Pairing::by_fallback);
            open_of_picture[c.picture] = open_of_link[c.download] = 0;
        }
    }

    const auto uncertain = [](const std::vector<std::size_t>& list, std::size_t index) {
        return std::binary_search(list.begin(), list.end(), index);
    };
    // Lines that show none of the pictures their size names (a line that
    // shows a picture another line took is a second upload of it).
    std::vector<bool> shows_another(pairing.links.size(), false);
    std::vector<bool> shows_one(pairing.links.size(), false);
    for (const SizeCandidate& c : edges) {
        const auto& picture = picture_prints[c.picture];
        const auto& link = link_prints[c.download];
        if (!picture || !link) continue;
        (may_show(*picture, *link) ? shows_one : shows_another)[c.download] = true;
    }
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        PictureAccount& picture = pairing.pictures[i];
        if (picture.link || !undecided(picture)) continue;
        if (open_of_picture[i] == 0) {
            picture.unpaired = PictureUnpaired::size_links_show_others;
        } else if (!picture_prints[i]) {
            picture.unpaired = PictureUnpaired::same_size_unreadable;
        } else if (uncertain(by_content.uncertain_pictures, i)) {
            picture.unpaired = PictureUnpaired::similar_pictures;
        }
    }
    for (std::size_t j = 0; j < pairing.links.size(); ++j) {
        LinkAccount& link = pairing.links[j];
        if (link.picture || !undecided(link)) continue;
        if (open_of_link[j] == 0) {
            link.unused = shows_another[j] && !shows_one[j] ? LinkUnused::shows_no_picture_of_size : LinkUnused::size_taken;
        } else if (link.measure.not_a_picture) {
            link.unused = LinkUnused::same_size_not_a_picture;
        } else if (uncertain(by_content.uncertain_links, j)) {
            link.unused = LinkUnused::similar_pictures;
        }
    }
}

// The pictures still without a link and the printed lines whose size named
// none of them pair by content alone. False when cancelled.
bool pair_leftovers(const LocalPictures& local, SmartPairing& pairing, LocalPrints& prints, PictureProbe& probe,
                    const RunHooks& hooks) {
    std::vector<std::size_t> link_index;
    std::vector<std::optional<PicturePrint>> link_prints;
    for (std::size_t j = 0; j < pairing.links.size(); ++j) {
        const LinkAccount& link = pairing.links[j];
        const bool left = link.unused == LinkUnused::no_picture_of_size ||
                          link.unused == LinkUnused::shows_no_picture_of_size;
        if (link.picture || !left || !link.measure.print) continue;
        link_index.push_back(j);
        link_prints.push_back(link.measure.print);
    }
    if (link_prints.empty()) return true;

    std::vector<std::size_t> picture_index;
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        const PictureAccount& picture = pairing.pictures[i];
        const bool left = picture.unpaired == PictureUnpaired::no_link_of_size ||
                          picture.unpaired == PictureUnpaired::size_links_show_others;
        if (picture.link || !left || i >= local.sizes.size() || local.sizes[i] <= 0) continue;
        picture_index.push_back(i);
    }
    if (picture_index.empty()) return true;
    if (!prints.decode(picture_index, pairing.pictures, probe, hooks)) return false;

    std::vector<std::optional<PicturePrint>> picture_prints;
    for (const std::size_t i : picture_index) {
        picture_prints.push_back(prints.of(i));
        // Its size and its content have both been compared.
        if (pairing.pictures[i].unpaired == PictureUnpaired::no_link_of_size) {
            pairing.pictures[i].unpaired = PictureUnpaired::no_link_of_size_or_content;
        }
    }
    const ContentPairing by_content = pair_by_content(picture_prints, link_prints);
    for (const ContentPairing::Pair& p : by_content.pairs) {
        pair(pairing, picture_index[p.picture], link_index[p.link], Pairing::by_content, p.distance);
    }
    for (const std::size_t p : by_content.uncertain_pictures) {
        pairing.pictures[picture_index[p]].unpaired = PictureUnpaired::similar_pictures;
    }
    for (const std::size_t l : by_content.uncertain_links) {
        pairing.links[link_index[l]].unused = LinkUnused::similar_pictures;
    }
    // Its size and its content have both been compared, as for the pictures above.
    for (const std::size_t j : link_index) {
        LinkAccount& link = pairing.links[j];
        if (!link.picture && link.unused == LinkUnused::no_picture_of_size) {
            link.unused = LinkUnused::no_picture_of_size_or_content;
        }
    }
    return true;
}

}  // namespace

std::optional<SmartPairing> pair_left_by_content(const LocalPictures& local, SmartPairing pairing, PictureProbe& probe,
                                                 const RunHooks& hooks) {
    LocalPrints prints(pairing.pictures.size());
    std::vector<std::size_t> undecided_pictures;
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        if (undecided(pairing.pictures[i])) undecided_pictures.push_back(i);
    }
    if (!undecided_pictures.empty()) {
        if (!print_undecided_lines(pairing, probe, hooks)) return std::nullopt;
        if (!prints.decode(undecided_pictures, pairing.pictures, probe, hooks)) return std::nullopt;
        decide_equal_sizes(local, pairing, prints);
    }
    if (!pair_leftovers(local, pairing, prints, probe, hooks)) return std::nullopt;
    return pairing;
}

}  // namespace kelvane
