#include "text/scanning.h"

#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// "#引号" in a marker stands for one double quote.
Text unquote_marker(const Text& marker) {
    static const Text placeholder = text_from_utf8("#引号");
    return replace_text(marker, placeholder, Text("\""), std::nullopt, std::nullopt, Case::exact);
}

}  // namespace

std::int32_t count_occurrences(const Text& text, const Text& what, Case letter_case) {
    // An empty `what` would be found at position 1 again and again; count none.
    if (what.empty()) return 0;
    std::int32_t count = 0;
    std::int32_t pos = find_text(text, what, std::nullopt, letter_case);
    while (pos != -1) {
        ++count;
        pos = find_text(text, what, pos + text_length(what), letter_case);
    }
    return count;
}

Text text_between(const Text& text, const Text& front, const Text& back,
                  std::optional<std::int32_t> start, Case letter_case) {
    Text front_marker = unquote_marker(front);
    Text back_marker = unquote_marker(back);
    std::int32_t front_pos = find_text(text, front_marker, start.value_or(0), letter_case);
    if (front_pos == -1) return Text();
    std::int32_t inner_start = front_pos + text_length(front_marker);
    std::int32_t back_pos = find_text(text, back_marker, inner_start, letter_case);
    if (back_pos == -1) return Text();
    return mid_text(text, inner_start, back_pos - inner_start);
}

}  // namespace kelvane
