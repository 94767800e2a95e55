// Drives random texts, markers, positions and counts through every text
// operation and both scanning helpers, and aborts when a result breaks the
// bounds its operation promises.
//
// Input: 20 control bytes, then up to five fields separated by zero bytes.
//   control  0-3   option bits (kOmit*, kFold*, ...)
//   control  4-7   raw start, 8-11 raw count (see pick_number)
//   control 12-19  a raw 64-bit value for the number conversions
//   fields         text, what, replacement, delimiter, other
// The pattern matcher is checked with the one pattern smart mode uses.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "text/encoding.h"
#include "text/pattern_matcher.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane::fuzz {
namespace {

enum Option : std::uint32_t {
    kOmitStart = 1u << 0,
    kOmitCount = 1u << 1,
    kIgnoreCase = 1u << 2,        // find_text, text_between
    kCaseSensitive = 1u << 3,     // replace_text, count_occurrences
    kOmitReplacement = 1u << 4,
    kOmitDelimiter = 1u << 5,
    kOmitMaxCount = 1u << 6,
    kWhatFromText = 1u << 7,      // look for a piece of the text itself
    kOmitCaseSensitive = 1u << 8,
    kOmitIgnoreCase = 1u << 9,
    kBackIsQuote = 1u << 10,
    kDelimiterIsLineBreak = 1u << 11,
    kMatchTailPattern = 1u << 12,  // slow (a regex per input), so not every time
};

// "#引号", the quote placeholder of text_between's markers, in GB18030.
constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

// A position or count near the text (from -2 to length + 2) most of the time,
// else one of the int32 extremes.
std::int32_t pick_number(std::uint32_t raw, std::int32_t length) {
    static constexpr std::int32_t extremes[] = {
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min() + 1, -1, 0, 1,
        std::numeric_limits<std::int32_t>::max() - 1, std::numeric_limits<std::int32_t>::max()};
    if ((raw & 0xF) == 0xF) return extremes[(raw >> 4) % std::size(extremes)];
    return static_cast<std::int32_t>((raw >> 4) % (static_cast<std::uint32_t>(length) + 5)) - 2;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool same_bytes(std::string_view a, std::string_view b, bool fold_case) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((fold_case ? fold(a[i]) : a[i]) != (fold_case ? fold(b[i]) : b[i])) return false;
    }
    return true;
}

// 0-based offset of an optional 1-based start, as the operations read it.
std::int64_t offset_of(std::optional<std::int32_t> start) {
    return start ? std::max<std::int64_t>(0, std::int64_t{*start} - 1) : 0;
}

// Where a character-stepping scan from `from` first finds `what`; -1 for none.
// Written out independently of the library as the model to compare against.
std::int64_t model_find(std::string_view text, std::size_t from, std::string_view what, bool fold_case) {
    for (std::size_t pos = from; pos < text.size() && text.size() - pos >= what.size();) {
        if (same_bytes(text.substr(pos, what.size()), what, fold_case)) return static_cast<std::int64_t>(pos);
        pos += (static_cast<unsigned char>(text[pos]) & 0x80) ? 2 : 1;
    }
    return -1;
}

int sign(int value) { return (value > 0) - (value < 0); }

void check_find(const Text& text, const Text& what, std::optional<std::int32_t> start, Case letter_case) {
    const bool ignore_case = letter_case == Case::ignore;
    const std::int32_t found = find_text(text, what, start, letter_case);
    const std::int64_t from = offset_of(start);
    const std::int64_t length = text_length(text);
    if (from >= length) {
        FUZZ_CHECK(found == -1);
    } else if (what.empty()) {
        FUZZ_CHECK(found == 1);
    } else {
        FUZZ_CHECK(found == -1 || (found >= 1 && found <= length && found - 1 >= from));
        FUZZ_CHECK(found == -1 || found - 1 + text_length(what) <= length);
        FUZZ_CHECK(found == -1 || same_bytes(text.bytes().substr(static_cast<std::size_t>(found - 1), what.bytes().size()),
                                             what.bytes(), ignore_case));
        const std::int64_t model = model_find(text.bytes(), static_cast<std::size_t>(from), what.bytes(), ignore_case);
        FUZZ_CHECK(found == (model == -1 ? -1 : model + 1));
        // Searching again from the match finds the same match.
        FUZZ_CHECK(found == -1 || find_text(text, what, found, letter_case) == found);
    }
}

void check_replace(const Text& text, const Text& what, const std::optional<Text>& replacement,
                   std::optional<std::int32_t> start, std::optional<std::int32_t> count, Case letter_case) {
    const Text result = replace_text(text, what, replacement, start, count, letter_case);
    const std::int64_t from = offset_of(start);
    const std::string_view insert = replacement ? std::string_view(replacement->bytes()) : std::string_view();

    FUZZ_CHECK(replace_text(text, what, replacement, start, 0, letter_case) == text);
    FUZZ_CHECK(replace_text(text, what, what, start, count, Case::exact) == text);
    if (text.empty() || what.empty() || from >= text_length(text)) {
        FUZZ_CHECK(result == text);
        return;
    }
    // The bytes before the start are never touched.
    FUZZ_CHECK(result.bytes().compare(0, static_cast<std::size_t>(from), text.bytes(), 0,
                                      static_cast<std::size_t>(from)) == 0);
    // Occurrences replaced: those find_text reaches one after another.
    const bool unlimited = !count || *count < 0;
    std::int64_t replaced = 0;
    for (std::int32_t at = find_text(text, what, start, letter_case);
         at != -1 && (unlimited || replaced < *count);
         at = find_text(text, what, at + text_length(what), letter_case)) {
        ++replaced;
    }
    FUZZ_CHECK(std::int64_t{text_length(result)} ==
               text_length(text) + replaced * (static_cast<std::int64_t>(insert.size()) - text_length(what)));
    if (unlimited) {
        FUZZ_CHECK(replace_text(text, what, replacement, start, std::nullopt, letter_case) ==
                   replace_text(text, what, replacement, start, -1, letter_case));
    }
    // One replacement lands exactly where find_text finds the occurrence.
    const std::int32_t first = find_text(text, what, start, letter_case);
    const Text once = replace_text(text, what, replacement, start, 1, letter_case);
    if (first == -1) {
        FUZZ_CHECK(once == text);
    } else {
        std::string expected = text.bytes();
        expected.replace(static_cast<std::size_t>(first - 1), what.bytes().size(), insert);
        FUZZ_CHECK(once.bytes() == expected);
    }
}

void check_mid(const Text& text, std::int32_t start, std::int32_t count) {
    const Text result = mid_text(text, start, count);
    const std::int32_t length = text_length(text);
    if (start < 1 || start > length || count <= 0) {
        FUZZ_CHECK(result.empty());
        return;
    }
    FUZZ_CHECK(text_length(result) <= count);
    FUZZ_CHECK(text_length(result) == std::min<std::int64_t>(count, std::int64_t{length} - start + 1));
    FUZZ_CHECK(text.bytes().compare(static_cast<std::size_t>(start - 1), result.bytes().size(), result.bytes()) == 0);
}

void check_split(const Text& text, const std::optional<Text>& delimiter, std::optional<std::int32_t> max_count) {
    const TextArray members = split_text(text, delimiter, max_count);
    const std::string delim = delimiter ? delimiter->bytes() : ",";
    if (text.empty() || (max_count && *max_count <= 0)) {
        FUZZ_CHECK(members.empty());
        return;
    }
    if (delim.empty()) {
        FUZZ_CHECK(members.size() == 1 && members[0] == text);
        return;
    }
    const TextArray all = split_text(text, delimiter, std::nullopt);
    FUZZ_CHECK(!all.empty());
    std::string joined;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) joined += delim;
        joined += all[i].bytes();
        // A member never holds a delimiter that the split would have cut at.
        FUZZ_CHECK(find_text(all[i], Text(delim), std::nullopt, Case::exact) == -1);
    }
    // One member per delimiter find_text reaches, plus the rest after the last
    // one unless the text ends there.
    std::int64_t cuts = 0;
    bool ends_with_cut = false;
    for (std::int32_t at = find_text(text, Text(delim), std::nullopt, Case::exact); at != -1;
         at = find_text(text, Text(delim), at + text_length(Text(delim)), Case::exact)) {
        ++cuts;
        ends_with_cut = at - 1 + static_cast<std::int64_t>(delim.size()) == text_length(text);
    }
    FUZZ_CHECK(static_cast<std::int64_t>(all.size()) == cuts + (ends_with_cut ? 0 : 1));
    FUZZ_CHECK(ends_with_cut ? joined + delim == text.bytes() : joined == text.bytes());
    // A maximum keeps the first members and drops the rest.
    if (max_count) {
        const std::size_t kept = std::min(all.size(), static_cast<std::size_t>(*max_count));
        FUZZ_CHECK(members.size() == kept);
        FUZZ_CHECK(std::equal(members.begin(), members.end(), all.begin()));
    }
}

void check_concat_and_compare(const Text& a, const Text& b, const Text& c) {
    const Text joined = concat_text({a, b, c});
    FUZZ_CHECK(text_length(joined) == text_length(a) + text_length(b) + text_length(c));
    FUZZ_CHECK(joined.bytes() == a.bytes() + b.bytes() + c.bytes());
    FUZZ_CHECK(concat_text({}).empty());

    const std::int32_t ab = compare_text(a, b);
    FUZZ_CHECK(ab == -1 || ab == 0 || ab == 1);
    FUZZ_CHECK(ab == -compare_text(b, a));
    FUZZ_CHECK((ab == 0) == (a == b));
    FUZZ_CHECK(compare_text(a, a) == 0);
    // Unsigned byte order, as memcmp gives it.
    FUZZ_CHECK(ab == sign(a.bytes().compare(b.bytes())));
}

void check_numbers(std::uint64_t raw, const Text& text) {
    const auto small = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    FUZZ_CHECK(to_number(to_text(small)) == small);
    FUZZ_CHECK(to_text(small).bytes() == std::to_string(small));

    const auto wide = static_cast<std::int64_t>(raw);
    FUZZ_CHECK(to_text(wide).bytes() == std::to_string(wide));
    constexpr std::int64_t exact = std::int64_t{1} << 53;
    if (wide >= -exact && wide <= exact) FUZZ_CHECK(to_number(to_text(wide)) == static_cast<double>(wide));

    // Sizes below 10^13 come out as plain digits, as smart mode relies on.
    const std::int64_t size = static_cast<std::int64_t>(raw % 10'000'000'000'000ull);
    FUZZ_CHECK(to_text(static_cast<double>(size)) == to_text(size));

    double real = 0;
    std::memcpy(&real, &raw, sizeof real);
    const Text real_text = to_text(real);
    FUZZ_CHECK(!real_text.empty());
    if (std::isnormal(real) && std::fabs(real) > 1e-300 && std::fabs(real) < 1e300) {
        // 13 significant digits: within half a unit of the 13th.
        FUZZ_CHECK(std::fabs(to_number(real_text) - real) <= std::fabs(real) * 5.1e-13);
    }

    // Any text parses to some number without harm; a text of digits to itself.
    (void)to_number(text);
    const Bytes bytes = to_bytes(text);
    FUZZ_CHECK(bytes_length(bytes) == text_length(text));
    FUZZ_CHECK(bytes.data() == text.bytes());
}

// An omitted case counts without regard to it.
void check_count(const Text& text, const Text& what, std::optional<Case> letter_case) {
    const std::int32_t count = letter_case ? count_occurrences(text, what, *letter_case) : count_occurrences(text, what);
    FUZZ_CHECK(count >= 0);
    if (what.empty()) {
        FUZZ_CHECK(count == 0);
        return;
    }
    FUZZ_CHECK(count <= text_length(text) / text_length(what));
    FUZZ_CHECK((count > 0) == (find_text(text, what, std::nullopt, letter_case.value_or(Case::ignore)) != -1));
}

void check_between(const Text& text, const Text& front, const Text& back, std::optional<std::int32_t> start,
                   std::optional<Case> letter_case) {
    // An omitted case compares exactly.
    const Text result = letter_case ? text_between(text, front, back, start, *letter_case)
                                    : text_between(text, front, back, start);
    FUZZ_CHECK(text_length(result) <= text_length(text));
    if (result.empty()) return;
    // The result is the text right after the first front marker from start,
    // and the back marker follows it directly.
    const Text placeholder{kQuotePlaceholder};
    const Text front_marker = replace_text(front, placeholder, Text("\""), std::nullopt, std::nullopt, Case::exact);
    const Text back_marker = replace_text(back, placeholder, Text("\""), std::nullopt, std::nullopt, Case::exact);
    const Case ignore = letter_case.value_or(Case::exact);
    const std::int32_t front_at = find_text(text, front_marker, start.value_or(0), ignore);
    FUZZ_CHECK(front_at != -1);
    const std::int32_t inner = front_at + text_length(front_marker);
    FUZZ_CHECK(mid_text(text, inner, text_length(result)) == result);
    FUZZ_CHECK(find_text(text, back_marker, inner, ignore) == inner + text_length(result));
}

// The numbered file-name tail that smart mode cuts out of paths and srcs: for
// a text that survives conversion unchanged, the match is the subject's own
// bytes at the reported offset.
void check_tail_pattern(const Text& text, bool case_sensitive, bool global) {
    PatternMatcher matcher;
    FUZZ_CHECK(matcher.create("\\d{2,3}\\.\\D{3,3}", text, case_sensitive, true, global));
    FUZZ_CHECK(matcher.match_count() >= 0 && (global || matcher.match_count() <= 1));
    std::int32_t position = 0;
    const Text tail = matcher.match_text(1, &position);
    // Invalid sequences come back as U+FFFD, which may be longer than they were.
    if (tail.empty() || text_from_wide(text_to_wide(text)) != text) return;
    FUZZ_CHECK(position >= 0 && position + text_length(tail) <= text_length(text));
    FUZZ_CHECK(mid_text(text, position + 1, text_length(tail)) == tail);
}

}  // namespace
}  // namespace kelvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    using namespace kelvane::fuzz;

    const FuzzInput input(data, size, 20);
    const std::uint32_t options = input.control32(0);
    const auto has = [options](std::uint32_t option) { return (options & option) != 0; };

    const Text text{input.field(0)};
    const std::int32_t length = text_length(text);
    const std::int32_t start_value = pick_number(input.control32(4), length);
    const std::int32_t count_value = pick_number(input.control32(8), length);
    const std::optional<std::int32_t> start = has(kOmitStart) ? std::nullopt : std::optional(start_value);
    const std::optional<std::int32_t> count = has(kOmitCount) ? std::nullopt : std::optional(count_value);

    // Looking for a piece of the text itself finds something far more often.
    const Text what = has(kWhatFromText) ? mid_text(text, start_value, 1 + (count_value & 7)) : Text(input.field(1));
    const std::optional<Text> replacement = has(kOmitReplacement) ? std::nullopt : std::optional(Text(input.field(2)));
    const Text delimiter_field = has(kDelimiterIsLineBreak) ? Text("\r\n") : Text(input.field(3));
    const std::optional<Text> delimiter = has(kOmitDelimiter) ? std::nullopt : std::optional(delimiter_field);
    const Text other{input.field(4)};

    const bool ignore_case = has(kIgnoreCase);
    const bool case_sensitive = has(kCaseSensitive);

    FUZZ_CHECK(static_cast<std::size_t>(length) == text.bytes().size());
    const Case find_case = ignore_case ? Case::ignore : Case::exact;
    check_find(text, what, start, find_case);
    check_find(text, what, start, ignore_case ? Case::exact : Case::ignore);
    check_replace(text, what, replacement, start, count, case_sensitive ? Case::exact : Case::ignore);
    check_mid(text, start_value, count_value);
    check_split(text, delimiter, has(kOmitMaxCount) ? std::nullopt : std::optional(count_value));
    check_concat_and_compare(text, what, other);
    check_concat_and_compare(other, text, Text());
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < 8; ++i) raw |= std::uint64_t{input.control(12 + i)} << (8 * i);
    check_numbers(raw, text);
    check_count(text, what,
                has(kOmitCaseSensitive) ? std::nullopt : std::optional(case_sensitive ? Case::exact : Case::ignore));
    const Text back = has(kBackIsQuote) ? Text("\"") : delimiter_field;
    check_between(text, what, back, start, has(kOmitIgnoreCase) ? std::nullopt : std::optional(find_case));
    if (has(kMatchTailPattern)) check_tail_pattern(text, case_sensitive, !has(kOmitMaxCount));
    return 0;
}
