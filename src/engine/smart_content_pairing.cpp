#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/content_pairing.h"
#include "engine/smart_mode.h"

namespace kelvane {
namespace {

// The prints of the local files of `pictures`, decoded a few at a time; each
// decoder looks at the cancel before each file. Nothing when cancelled. What
// a decoder throws stops the others and is thrown here, once all have ended.
std::optional<std::vector<std::optional<PicturePrint>>> local_prints(const std::vector<Text>& paths,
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

}  // namespace

std::optional<SmartPairing> pair_left_by_content(const LocalPictures& local, SmartPairing pairing, PictureProbe& probe,
                                                 const RunHooks& hooks) {
    std::vector<std::size_t> link_index;
    std::vector<std::optional<PicturePrint>> link_prints;
    for (std::size_t j = 0; j < pairing.links.size(); ++j) {
        const LinkAccount& account = pairing.links[j];
        if (account.picture || account.unused != LinkUnused::no_picture_of_size || !account.measure.print) continue;
        link_index.push_back(j);
        link_prints.push_back(account.measure.print);
    }
    if (link_prints.empty()) return pairing;

    std::vector<std::size_t> picture_index;
    std::vector<Text> paths;
    for (std::size_t i = 0; i < pairing.pictures.size(); ++i) {
        if (pairing.pictures[i].link || i >= local.sizes.size() || local.sizes[i] <= 0) continue;
        picture_index.push_back(i);
        paths.push_back(pairing.pictures[i].local_path);
    }
    if (picture_index.empty()) return pairing;
    const std::optional<std::vector<std::optional<PicturePrint>>> picture_prints = local_prints(paths, probe, hooks);
    if (!picture_prints) return std::nullopt;

    // Each picture looked at here has had its size and its content compared.
    for (const std::size_t i : picture_index) pairing.pictures[i].unpaired = PictureUnpaired::no_link_of_size_or_content;
    const ContentPairing by_content = pair_by_content(*picture_prints, link_prints);
    for (const ContentPairing::Pair& pair : by_content.pairs) {
        const std::size_t i = picture_index[pair.picture];
        const std::size_t j = link_index[pair.link];
        pairing.pictures[i].link = pairing.links[j].link;
        pairing.pictures[i].pairing = Pairing::by_content;
        pairing.pictures[i].unpaired = PictureUnpaired::none;
        pairing.pictures[i].content_distance = pair.distance;
        pairing.links[j].picture = i;
        pairing.links[j].unused = LinkUnused::none;
    }
    for (const std::size_t p : by_content.uncertain_pictures) {
        pairing.pictures[picture_index[p]].unpaired = PictureUnpaired::similar_pictures;
    }
    for (const std::size_t l : by_content.uncertain_links) {
        pairing.links[link_index[l]].unused = LinkUnused::similar_pictures;
    }
    return pairing;
}

}  // namespace kelvane
