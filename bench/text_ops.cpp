// Times the text operations on 10 MB of slice code (10,000 pictures, about 1 KB
// each, Chinese description text between the tags) and prints nanoseconds per
// byte of text, next to a straightforward byte-at-a-time scan of the same rules.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "slice_input.h"
#include "straightforward_ops.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace {

using namespace kelvane;

constexpr int kPictures = 10000;


// Shortest of several calls, in seconds: the least disturbed by other work.
double shortest_call(const std::function<void()>& call, int calls) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    return best;
}

bool all_agree = true;

// Prints one line: ns per byte for the library and the straightforward scan,
// and how many times faster the library is. `bytes` is what one call covers.
template <typename Result>
void row(const char* name, double bytes, const std::function<Result()>& library,
         const std::function<Result()>& reference) {
    Result got{};
    Result want{};
    const double fast = shortest_call([&] { got = library(); }, 15);
    const double slow = shortest_call([&] { want = reference(); }, 3);
    if (!(got == want)) {
        all_agree = false;
        std::printf("%-46s RESULTS DIFFER\n", name);
        return;
    }
    std::printf("%-46s %8.3f %8.3f %8.1fx\n", name, fast * 1e9 / bytes, slow * 1e9 / bytes, slow / fast);
}

}  // namespace

int main() {
    const Text code = bench::detailed_slice_code(kPictures, 5);
    const Text links = bench::link_list(kPictures, 5);
    const double code_bytes = static_cast<double>(code.bytes().size());

    const Text last_src("images/page_" + bench::picture_number(kPictures, 5) + ".jpg");
    const Text middle_src("images/page_" + bench::picture_number(kPictures / 2, 5) + ".jpg");
    const Text absent = "images/page_99999.jpg";
    const Text last_src_capitals("IMAGES/PAGE_" + bench::picture_number(kPictures, 5) + ".JPG");
    const Text link = "https://img.example.com/imgextra/i4/2200700000000/O1CN01page_!!2200700000000.jpg";
    const std::int32_t last_at = find_text(code, last_src, 1, Case::exact);
    const std::int32_t middle_at = find_text(code, middle_src, 1, Case::exact);

    std::printf("%d pictures: %zu bytes of slice code, %zu bytes of links\n", kPictures, code.bytes().size(),
                links.bytes().size());
    std::printf("%-46s %8s %8s %9s\n", "ns per byte", "library", "simple", "ratio");

    row<std::int32_t>(
        "find_text exact, last src (scans to its tag)", last_at,
        [&] { return find_text(code, last_src, 1, Case::exact); },
        [&] { return bench::straightforward::find(code, last_src, Case::exact); });
    row<std::int32_t>(
        "find_text exact, absent src (whole text)", code_bytes,
        [&] { return find_text(code, absent, 1, Case::exact); },
        [&] { return bench::straightforward::find(code, absent, Case::exact); });
    row<std::int32_t>(
        "find_text ignoring case, last src", last_at,
        [&] { return find_text(code, last_src_capitals, 1, Case::ignore); },
        [&] { return bench::straightforward::find(code, last_src_capitals, Case::ignore); });
    row<std::int32_t>(
        "find_text ignoring case, absent src", code_bytes,
        [&] { return find_text(code, absent, 1, Case::ignore); },
        [&] { return bench::straightforward::find(code, absent, Case::ignore); });
    row<Text>(
        "replace_text count 1 any case, middle src", code_bytes,
        [&] { return replace_text(code, middle_src, link, 1, 1, Case::ignore); },
        [&] { return bench::straightforward::replace_first(code, middle_src, link, Case::ignore); });
    row<Text>(
        "replace_text count 1 any case, last src", code_bytes,
        [&] { return replace_text(code, last_src, link, 1, 1, Case::ignore); },
        [&] { return bench::straightforward::replace_first(code, last_src, link, Case::ignore); });
    row<TextArray>(
        "split_text of the links at CR LF", static_cast<double>(links.bytes().size()),
        [&] { return split_text(links, Text("\r\n"), std::nullopt); },
        [&] { return bench::straightforward::split(links, "\r\n"); });

    // Library only: no separate yardstick.
    std::int32_t tags = 0;
    const double count_time = shortest_call([&] { tags = count_occurrences(code, "img src="); }, 15);
    std::printf("%-46s %8.3f   (%d found)\n", "count_occurrences of img src= any case", count_time * 1e9 / code_bytes,
                tags);
    const Text copy = code;
    std::int32_t order = 1;
    const double compare_time = shortest_call([&] { order = compare_text(code, copy); }, 15);
    std::printf("%-46s %8.3f   (%d)\n", "compare_text of two equal texts", compare_time * 1e9 / code_bytes, order);
    std::printf("(middle src at byte %d, last src at byte %d)\n", middle_at, last_at);
    return all_agree ? 0 : 1;
}
