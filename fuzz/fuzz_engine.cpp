// Runs the replace command on random slice code and link lists over the
// in-memory window, in either mode, both or neither, with picture sizes made up
// from the input: no disk and no network.
//
// Input: one control byte, then up to four fields separated by zero bytes.
//   control  bit 0: 单选框1 (smart) checked, bit 1: 单选框2 (sequence) checked,
//            bits 2-7: seed of the made-up picture sizes. The digits '0'-'3'
//            select neither, smart, sequence, both.
//   fields   编辑框1 (the code), 编辑框2 (the links), 编辑框_路径 (the picture
//            path), and the sizes to draw from, as decimal numbers separated by
//            anything else (none given: a fixed set).

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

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
// failed downloads all come up.
class MadeUpPictureSizes : public PictureSizes {
public:
    MadeUpPictureSizes(std::uint32_t seed, std::string_view size_list) : seed_(seed) {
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

private:
    static constexpr std::int64_t kLargest = std::int64_t{1} << 50;

    static std::uint64_t hash(const Text& text, std::uint32_t seed) {
        std::uint64_t h = 1469598103934665603ull ^ seed;
        for (const char c : text.bytes()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    std::uint32_t seed_;
    std::vector<std::int64_t> sizes_;
};

bool is_done_message(const Text& message, std::int32_t most_missing) {
    if (message == message_done()) return true;
    for (std::int32_t missing = 1; missing <= most_missing; ++missing) {
        if (message == message_done_with_missing_links(missing)) return true;
    }
    return false;
}

}  // namespace
}  // namespace kelvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    using namespace kelvane::fuzz;

    const FuzzInput input(data, size, 1);
    const Text code{input.field(0)};
    const Text links{input.field(1)};
    const Text path{input.field(2)};

    FakeWindow window;
    window.smart_checked = (input.control(0) & 1) != 0;
    window.sequence_checked = (input.control(0) & 2) != 0;
    window.put(EditBox::编辑框1, code);
    window.put(EditBox::编辑框2, links);
    window.put(EditBox::编辑框_路径, path);
    MadeUpPictureSizes sizes(input.control(0) >> 2, input.field(3));

    replace_and_copy(window, sizes);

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

    // Each mode that ran ends with its message and the code on the clipboard.
    const std::int32_t tags = count_occurrences(code, kTagStart);
    const std::size_t modes = (ran_sequence ? 1u : 0u) + (ran_smart ? 1u : 0u);
    FUZZ_CHECK(window.status_writes.size() == modes);
    for (const auto& [pane, message] : window.status_writes) FUZZ_CHECK(is_done_message(message, tags));
    if (ran_smart) FUZZ_CHECK(window.status_writes.back().second == message_done());
    FUZZ_CHECK(window.clipboard_writes.size() == modes);
    FUZZ_CHECK(window.clipboard_writes.back() == window.text(EditBox::编辑框1));

    // The runs only ever take links out of the list.
    FUZZ_CHECK(text_length(window.text(EditBox::编辑框2)) <= text_length(links));

    if (ran_smart) {
        FUZZ_CHECK(window.text(EditBox::编辑框_路径).empty());
        FUZZ_CHECK(!window.path_writes.empty() && window.path_writes.back().empty());
        FUZZ_CHECK(window.list.empty());
    } else {
        // Sequence mode keeps one work-list entry per counted tag.
        FUZZ_CHECK(window.list_count() == tags);
        FUZZ_CHECK(window.text(EditBox::编辑框_路径) == path);
    }
    return 0;
}
