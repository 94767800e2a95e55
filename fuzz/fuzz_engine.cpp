// Runs the replace command on random slice code and link lists in either mode,
// with picture sizes made up from the input: no disk and no network.
//
// Input: one control byte, then up to four fields separated by zero bytes.
//   control  bit 0: smart mode (else sequence mode),
//            bits 6 and 7 both set: the run is cancelled during the downloads,
//            bits 2-7: seed of the made-up picture sizes.
//            The digits '0'-'3' select sequence, smart, sequence, smart.
//   fields   the code, the links, the picture path, and the sizes to draw
//            from, as decimal numbers separated by anything else (none given:
//            a fixed set).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "fuzz_input.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane::fuzz {
namespace {

// Sizes of local files and downloads, drawn from a small set by a hash of the
// path or link, so that equal sizes, the 942-byte fallback, missing files and
// failed downloads all come up. The downloads report each one that ends, and
// may be cancelled half-way.
class MadeUpPictureSizes : public PictureSizes {
public:
    MadeUpPictureSizes(std::uint32_t seed, std::string_view size_list, bool stop_downloads)
        : seed_(seed), stop_downloads_(stop_downloads) {
        std::int64_t value = 0;
        bool in_number = false;
        for (const char c : size_list) {
            if (c >= '0' && c <= '9') {
                value = std::min<std::int64_t>(value * 10 + (c - '0'), kLargest);
                in_number = true;
            } else if (in_number) {
                sizes_.push_back(value);
                value = 0;
                in_number = false;
            }
        }
        if (in_number) sizes_.push_back(value);
        if (sizes_.empty()) sizes_ = {1200, 3400, 5600, 4542, 52311};
    }

    std::int64_t local_size(const Text& path) override {
        const std::uint64_t h = hash(path, seed_);
        if (h % 8 == 0) return 0;  // no such file
        return sizes_[(h >> 8) % sizes_.size()];
    }

    std::int64_t link_size(const Text& link) {
        if (link.empty()) return 0;
        const std::uint64_t h = hash(link, seed_ ^ 0x9e37u);
        if (h % 8 == 0) return 0;  // the download failed
        const std::int64_t size = sizes_[(h >> 8) % sizes_.size()];
        // Some uploads come back 942 bytes smaller than the local file.
        return (h >> 4) % 4 == 0 && size >= 942 ? size - 942 : size;
    }

    std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& links, const Progress& progress,
                                                        const std::atomic<bool>&) override {
        std::vector<std::int64_t> sizes;
        const std::size_t ending = stop_downloads_ ? links.size() / 2 : links.size();
        progress(0, links.size());
        download_progress.push_back(message_downloading_pictures(0, static_cast<std::int64_t>(links.size())));
        for (std::size_t i = 0; i < ending; ++i) {
            sizes.push_back(link_size(links[i]));
            progress(i + 1, links.size());
            download_progress.push_back(message_downloading_pictures(static_cast<std::int64_t>(i + 1),
                                                                     static_cast<std::int64_t>(links.size())));
        }
        if (stop_downloads_) return std::nullopt;
        return sizes;
    }

    std::vector<Text> download_progress;  // the messages the downloads' progress should show

private:
    static constexpr std::int64_t kLargest = std::int64_t{1} << 50;

    static std::uint64_t hash(const Text& text, std::uint32_t seed) {
        std::uint64_t h = 1469598103934665603ull ^ seed;
        for (const char c : text.bytes()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    std::uint32_t seed_;
    bool stop_downloads_;
    std::vector<std::int64_t> sizes_;
};

// The progress messages are, in order, the local pictures' (numbers rising, at
// most `tags`) and then exactly `downloads` when the downloads started.
void check_progress(const std::vector<Text>& writes, std::int32_t tags, const std::vector<Text>& downloads) {
    std::size_t at = 0;
    std::int32_t number = 0;
    while (at < writes.size() && (downloads.empty() || writes[at] != downloads.front())) {
        std::int32_t next = number + 1;
        while (next <= tags && writes[at] != message_reading_local_pictures(next, tags)) ++next;
        FUZZ_CHECK(next <= tags);
        number = next;
        ++at;
    }
    for (const Text& download : downloads) {
        FUZZ_CHECK(at < writes.size());
        FUZZ_CHECK(writes[at] == download);
        ++at;
    }
    FUZZ_CHECK(at == writes.size());
}

// Sequence mode step by step with the text operations alone, splitting the
// whole link list on every pass: the model the engine's faster pass must match.
struct SequenceModel {
    Text code;
    Text links;
    std::vector<Text> srcs;
    std::int32_t missing = 0;
};

SequenceModel model_sequence(Text code, Text links) {
    SequenceModel model;
    const std::int32_t tags = count_occurrences(code, kTagStart);
    std::int32_t pos = 0;
    for (std::int32_t i = 1; i <= tags; ++i) {
        const std::int32_t b = find_text(code, kTagStart, pos, Case::exact);
        model.srcs.push_back(text_between(code, kSrcFront, kSrcBack, b));
        pos = b + text_length(model.srcs.back()) + kSrcFrame;
    }
    for (std::size_t j = 0; j < model.srcs.size(); ++j) {
        const TextArray lines = split_text(links, Text(kLineBreak), std::nullopt);
        if (j >= lines.size()) {
            ++model.missing;
            continue;
        }
        code = replace_text(code, model.srcs[j], lines[j], 1, 1, Case::ignore);
        links = replace_text(links, lines[j], Text(), 1, 1, Case::ignore);
    }
    model.code = code;
    model.links = links;
    return model;
}

}  // namespace
}  // namespace kelvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    using namespace kelvane::fuzz;

    const FuzzInput input(data, size, 1);
    const std::uint8_t control = input.control(0);
    const bool stop_downloads = (control & 0xC0) == 0xC0;
    const ReplaceRequest request{.code = Text(input.field(0)),
                                 .links = Text(input.field(1)),
                                 .picture_path = Text(input.field(2)),
                                 .mode = (control & 1) != 0 ? Mode::smart : Mode::sequence};

    MadeUpPictureSizes sizes(control >> 2, input.field(3), stop_downloads);
    std::vector<Text> progress;
    const RunHooks hooks{.progress = [&progress](const Text& message) { progress.push_back(message); }};
    const ReplaceResult result = replace_and_copy(request, sizes, hooks);

    const bool code_recognised = find_text(request.code, kFirstPictureNumber, 1, Case::exact) != -1;
    const bool links_recognised = find_text(request.links, kLinkSchemeHttp, 1, Case::exact) != -1 ||
                                  find_text(request.links, kLinkSchemeHttps, 1, Case::exact) != -1;

    if (!code_recognised || !links_recognised) {
        // A failed check gives its message and nothing else.
        FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::refused);
        FUZZ_CHECK(result.message ==
                   (!code_recognised ? message_code_not_recognised() : message_links_not_recognised()));
        FUZZ_CHECK(!result.clipboard);
        FUZZ_CHECK(progress.empty());
        return 0;
    }

    const std::int32_t tags = count_occurrences(request.code, kTagStart);
    if (request.mode == Mode::sequence) {
        const SequenceModel model = model_sequence(request.code, request.links);
        FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::replaced);
        FUZZ_CHECK(result.code == model.code);
        FUZZ_CHECK(result.links == model.links);
        FUZZ_CHECK(result.clipboard == model.code);
        FUZZ_CHECK(result.message ==
                   (model.missing == 0 ? message_done() : message_done_with_missing_links(model.missing)));
        FUZZ_CHECK(result.pictures.size() == model.srcs.size());
        for (std::size_t i = 0; i < model.srcs.size(); ++i) FUZZ_CHECK(result.pictures[i].src == model.srcs[i]);
        FUZZ_CHECK(!result.picture_path_spent);
        FUZZ_CHECK(progress.empty());
        return 0;
    }

    check_progress(progress, tags, sizes.download_progress);
    if (stop_downloads) {
        // A cancelled run changes nothing.
        FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::cancelled);
        FUZZ_CHECK(!result.clipboard);
        return 0;
    }
    FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::replaced);
    FUZZ_CHECK(result.message == message_done());
    FUZZ_CHECK(result.clipboard == result.code);
    FUZZ_CHECK(result.picture_path_spent);
    // The run only ever takes links out of the list.
    FUZZ_CHECK(text_length(result.links) <= text_length(request.links));
    return 0;
}
