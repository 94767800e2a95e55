// Runs the replace command on random slice code and link lists over the
// in-memory window, in either mode, both or neither, with picture sizes made up
// from the input: no disk and no network.
//
// Input: one control byte, then up to four fields separated by zero bytes.
//   control  bit 0: 单选框1 (smart) checked, bit 1: 单选框2 (sequence) checked,
//            bit 3: run again through a BufferedWindow and compare,
//            bits 6 and 7 both set: the window closes during the downloads,
//            bits 2-7: seed of the made-up picture sizes.
//            The digits '0'-'3' select neither, smart, sequence, both.
//   fields   编辑框1 (the code), 编辑框2 (the links), 编辑框_路径 (the picture
//            path), and the sizes to draw from, as decimal numbers separated by
//            anything else (none given: a fixed set).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/buffered_window.h"
#include "engine/fake_window.h"
#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "fuzz_input.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane::fuzz {
namespace {

using kelvane::testing::FakeWindow;

// Sizes of local files and downloads, drawn from a small set by a hash of the
// path or link, so that equal sizes, the 942-byte fallback, missing files and
// failed downloads all come up. Some files take long enough to show progress;
// the downloads report each one that ends, and may be stopped half-way.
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

    std::int64_t link_size(const Text& link) override {
        if (link.empty()) return 0;
        const std::uint64_t h = hash(link, seed_ ^ 0x9e37u);
        if (h % 8 == 0) return 0;  // the download failed
        const std::int64_t size = sizes_[(h >> 8) % sizes_.size()];
        // Some uploads come back 942 bytes smaller than the local file.
        return (h >> 4) % 4 == 0 && size >= 942 ? size - 942 : size;
    }

    std::int64_t local_size_in_run(const Text& path, const std::function<void()>& show_progress) override {
        if (hash(path, seed_ ^ 0x51u) % 2 == 0) {
            show_progress();
            ++local_progress_shown;
        }
        return local_size(path);
    }

    std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& links, const Progress& progress) override {
        std::vector<std::int64_t> sizes;
        const std::size_t ending = stop_downloads_ ? links.size() / 2 : links.size();
        for (std::size_t i = 0; i < ending; ++i) {
            sizes.push_back(link_size(links[i]));
            progress(i + 1, links.size());
            download_progress.push_back(message_downloading_pictures(static_cast<std::int64_t>(i + 1),
                                                                     static_cast<std::int64_t>(links.size())));
        }
        if (stop_downloads_) return std::nullopt;
        return sizes;
    }

    std::int32_t local_progress_shown = 0;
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

bool is_final_message(const Text& message, std::int32_t most_missing) {
    if (message == message_done()) return true;
    for (std::int32_t missing = 1; missing <= most_missing; ++missing) {
        if (message == message_done_with_missing_links(missing)) return true;
    }
    return false;
}

// The progress messages among `writes` are, in order, the local pictures'
// (numbers rising, at most `tags`) and then exactly `downloads`.
void check_progress(const std::vector<Text>& writes, std::int32_t tags, std::int32_t local_shown,
                    const std::vector<Text>& downloads) {
    std::size_t at = 0;
    std::int32_t number = 1;
    for (std::int32_t shown = 0; shown < local_shown; ++shown) {
        FUZZ_CHECK(at < writes.size());
        while (number <= tags && writes[at] != message_reading_local_pictures(number, tags)) ++number;
        FUZZ_CHECK(number <= tags);
        ++number;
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
        const std::int32_t b = find_text(code, kTagStart, pos, false);
        model.srcs.push_back(text_between(code, kSrcFront, kSrcBack, b));
        pos = b + text_length(model.srcs.back()) + kSrcFrame;
    }
    for (std::size_t j = 0; j < model.srcs.size(); ++j) {
        const TextArray lines = split_text(links, Text(kLineBreak), std::nullopt);
        if (j >= lines.size()) {
            ++model.missing;
            continue;
        }
        code = replace_text(code, model.srcs[j], lines[j], 1, 1, false);
        links = replace_text(links, lines[j], Text(), 1, 1, false);
    }
    model.code = code;
    model.links = links;
    return model;
}

struct Run {
    FakeWindow window;
    MadeUpPictureSizes sizes;
};

void start(Run& run, const Text& code, const Text& links, const Text& path, std::uint8_t control) {
    run.window.smart_checked = (control & 1) != 0;
    run.window.sequence_checked = (control & 2) != 0;
    run.window.put(EditBox::编辑框1, code);
    run.window.put(EditBox::编辑框2, links);
    run.window.put(EditBox::编辑框_路径, path);
}

}  // namespace
}  // namespace kelvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    using namespace kelvane::fuzz;

    const FuzzInput input(data, size, 1);
    const std::uint8_t control = input.control(0);
    const bool stop_downloads = (control & 0xC0) == 0xC0;
    const Text code{input.field(0)};
    const Text links{input.field(1)};
    const Text path{input.field(2)};

    Run run{FakeWindow(), MadeUpPictureSizes(control >> 2, input.field(3), stop_downloads)};
    start(run, code, links, path, control);
    replace_and_copy(run.window, run.sizes);
    const FakeWindow& window = run.window;

    const bool code_recognised = find_text(code, kFirstPictureNumber, 1, false) != -1;
    const bool links_recognised = find_text(links, kLinkSchemeHttp, 1, false) != -1 ||
                                  find_text(links, kLinkSchemeHttps, 1, false) != -1;
    const bool ran_sequence = code_recognised && links_recognised && window.sequence_checked;
    const bool ran_smart = code_recognised && links_recognised && window.smart_checked;

    for (const auto& [pane, message] : window.status_writes) FUZZ_CHECK(pane == 1);

    if (!ran_sequence && !ran_smart) {
        // A failed check shows its message and changes nothing else.
        if (!code_recognised) {
            FUZZ_CHECK(window.status_writes.size() == 1);
            FUZZ_CHECK(window.status_writes.back().second == message_code_not_recognised());
        } else if (!links_recognised) {
            FUZZ_CHECK(window.status_writes.size() == 1);
            FUZZ_CHECK(window.status_writes.back().second == message_links_not_recognised());
        } else {
            FUZZ_CHECK(window.status_writes.empty());
        }
        FUZZ_CHECK(window.text(EditBox::编辑框1) == code);
        FUZZ_CHECK(window.text(EditBox::编辑框2) == links);
        FUZZ_CHECK(window.text(EditBox::编辑框_路径) == path);
        FUZZ_CHECK(window.path_writes.empty());
        FUZZ_CHECK(window.list.empty());
        FUZZ_CHECK(window.clipboard_writes.empty());
        return 0;
    }

    // Every mode that finished shows its final message and puts the code on
    // the clipboard; a smart run stopped by the window's closing does neither.
    const std::int32_t tags = count_occurrences(code, kTagStart);
    const bool smart_finished = ran_smart && !stop_downloads;
    const std::size_t finished = (ran_sequence ? 1u : 0u) + (smart_finished ? 1u : 0u);
    std::vector<Text> finals;
    std::vector<Text> progress;
    for (const auto& [pane, message] : window.status_writes) {
        (is_final_message(message, tags) ? finals : progress).push_back(message);
    }
    FUZZ_CHECK(finals.size() == finished);
    FUZZ_CHECK(window.clipboard_writes.size() == finished);
    if (ran_smart) {
        // Smart mode counts the tags of the code as sequence mode left it.
        const Text smart_code = ran_sequence ? window.clipboard_writes.front() : code;
        check_progress(progress, count_occurrences(smart_code, kTagStart), run.sizes.local_progress_shown,
                       run.sizes.download_progress);
    } else {
        FUZZ_CHECK(progress.empty());
    }
    if (ran_sequence && !ran_smart) FUZZ_CHECK(window.status_writes.back().second == finals.back());
    if (smart_finished) {
        FUZZ_CHECK(window.status_writes.back().second == message_done());
        FUZZ_CHECK(window.clipboard_writes.back() == window.text(EditBox::编辑框1));
    } else if (ran_sequence && !ran_smart) {
        FUZZ_CHECK(window.clipboard_writes.back() == window.text(EditBox::编辑框1));
    }

    if (ran_sequence) {
        const SequenceModel model = model_sequence(code, links);
        FUZZ_CHECK(window.clipboard_writes.front() == model.code);
        FUZZ_CHECK(finals.front() == (model.missing == 0 ? message_done()
                                                         : message_done_with_missing_links(model.missing)));
        if (!ran_smart) {
            FUZZ_CHECK(window.text(EditBox::编辑框1) == model.code);
            FUZZ_CHECK(window.text(EditBox::编辑框2) == model.links);
            FUZZ_CHECK(window.list == model.srcs);
        }
    }

    // The runs only ever take links out of the list.
    FUZZ_CHECK(text_length(window.text(EditBox::编辑框2)) <= text_length(links));

    if (ran_smart) {
        FUZZ_CHECK(window.list.empty());
        // The path prefix is written first; a finished run then empties the box.
        FUZZ_CHECK(window.path_writes.size() == (smart_finished ? 2u : 1u));
        FUZZ_CHECK(!smart_finished || window.text(EditBox::编辑框_路径).empty());
    } else {
        // Sequence mode keeps one work-list entry per counted tag.
        FUZZ_CHECK(window.list_count() == tags);
        FUZZ_CHECK(window.text(EditBox::编辑框_路径) == path);
    }

    if (control & 0x08) {
        // Holding the boxes' texts until the end of the command changes none of
        // the results, only how often the boxes are written.
        Run buffered{FakeWindow(), MadeUpPictureSizes(control >> 2, input.field(3), stop_downloads)};
        start(buffered, code, links, path, control);
        {
            BufferedWindow held(buffered.window);
            replace_and_copy(held, buffered.sizes);
        }
        for (const EditBox box : {EditBox::编辑框1, EditBox::编辑框2, EditBox::编辑框_路径}) {
            FUZZ_CHECK(buffered.window.text(box) == window.text(box));
        }
        FUZZ_CHECK(buffered.window.status_writes == window.status_writes);
        FUZZ_CHECK(buffered.window.clipboard_writes == window.clipboard_writes);
        FUZZ_CHECK(buffered.window.path_writes == window.path_writes);
        FUZZ_CHECK(buffered.window.list == window.list);
    }
    return 0;
}
