#include "text/pattern_matcher.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale>
#include <regex>
#include <string_view>
#include <utility>

#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// Character classes (\d, \w, \s, [[:alpha:]]...) hold ASCII characters only.
// The C runtime's classification is ASCII-only in Linux's classic locale but
// covers all of Unicode on Windows, where fullwidth digits would be \d and an
// ideographic space \s.
struct AsciiClassTraits : std::regex_traits<wchar_t> {
    bool isctype(wchar_t c, char_class_type class_type) const {
        return static_cast<std::uint32_t>(c) < 0x80 && std::regex_traits<wchar_t>::isctype(c, class_type);
    }
};
using WideRegex = std::basic_regex<wchar_t, AsciiClassTraits>;
using WideRegexIterator = std::regex_iterator<std::wstring::const_iterator, wchar_t, AsciiClassTraits>;

WideRegex compile(const Text& pattern, bool case_sensitive, bool multiline) {
    auto flags = std::regex_constants::ECMAScript;
    if (!case_sensitive) flags |= std::regex_constants::icase;
    if (multiline) flags |= std::regex_constants::multiline;
    WideRegex regex;
    // \d, \w and case folding must not depend on the process's global locale.
    regex.imbue(std::locale::classic());
    regex.assign(text_to_wide(pattern), flags);
    return regex;
}

// A replaced subject may hold the appended NUL anywhere a match moved or copied
// it; it never belongs in the result, and nothing after it is dropped.
Text without_nuls(std::wstring wide) {
    std::erase(wide, L'\0');
    return text_from_wide(wide);
}

// Where wchar_t is 16 bits (Windows) a character outside the BMP is a
// surrogate pair, and the regex engine can match one unit of it alone (\D, .);
// a span then widens to whole characters, as a 32-bit wchar_t gives them.
// The replacement subject is left unchanged.
std::pair<std::size_t, std::size_t> whole_characters(const std::wstring& wide, std::size_t start,
                                                     std::size_t length) {
    if constexpr (sizeof(wchar_t) == 2) {
        const auto splits_pair = [&](std::size_t at) {
            return at > 0 && at < wide.size() && (wide[at - 1] & 0xFC00) == 0xD800 &&
                   (wide[at] & 0xFC00) == 0xDC00;
        };
        if (splits_pair(start)) {
            --start;
            if (length > 0) ++length;
        }
        if (length > 0 && splits_pair(start + length)) ++length;
    }
    return {start, length};
}

std::int32_t clamp_to_int32(std::size_t value) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool PatternMatcher::create(const Text& pattern, const Text& subject, bool case_sensitive,
                            bool multiline, bool global, bool expand_quotes) {
    collected_ = false;
    matches_.clear();
    pattern_ = expand_quotes ? replace_text(pattern, text_from_utf8("#引号"), Text("\""),
                                            std::nullopt, std::nullopt, Case::exact)
                             : pattern;
    case_sensitive_ = case_sensitive;
    multiline_ = multiline;
    global_ = global;
    subject_ = subject;
    wide_subject_ = text_to_wide(subject);
    wide_subject_.push_back(L'\0');

    std::vector<Match> found;
    try {
        const WideRegex regex = compile(pattern_, case_sensitive, multiline);
        const auto begin = wide_subject_.cbegin();
        for (WideRegexIterator it(begin, wide_subject_.cend(), regex), end; it != end; ++it) {
            Match match;
            for (const auto& group : *it) {
                const auto [start, length] = whole_characters(
                    wide_subject_, static_cast<std::size_t>(group.first - begin), static_cast<std::size_t>(group.length()));
                match.groups.push_back({start, length, group.matched});
            }
            found.push_back(std::move(match));
            if (!global) break;
        }
    } catch (const std::regex_error&) {
        return false;
    }
    matches_ = std::move(found);
    collected_ = true;
    return true;
}

Text PatternMatcher::pattern() const { return pattern_; }

Text PatternMatcher::replace(const Text& replacement) const {
    if (!collected_) return Text();
    const auto flags = global_ ? std::regex_constants::format_default
                               : std::regex_constants::format_first_only;
    try {
        const WideRegex regex = compile(pattern_, case_sensitive_, multiline_);
        return without_nuls(
            std::regex_replace(wide_subject_, regex, text_to_wide(replacement), flags));
    } catch (const std::regex_error&) {
        return Text();
    }
}

std::int32_t PatternMatcher::match_count() const { return clamp_to_int32(matches_.size()); }

Text PatternMatcher::match_text(std::int32_t index, std::int32_t* position) const {
    const Span* span = find_span(index, 0);
    if (span == nullptr) {
        if (position != nullptr) *position = missing_position();
        return Text();
    }
    Text text = span_text(*span);
    if (position != nullptr) *position = span_position(*span, text, span->start);
    return text;
}

Text PatternMatcher::submatch_text(std::int32_t match_index, std::int32_t group_index,
                                   std::int32_t* position) const {
    const Span* span = group_index >= 1 ? find_span(match_index, group_index) : nullptr;
    if (span == nullptr || !span->matched) {
        if (position != nullptr) *position = missing_position();
        return Text();
    }
    Text text = span_text(*span);
    if (position != nullptr) {
        const Span& whole = matches_[static_cast<std::size_t>(match_index - 1)].groups[0];
        *position = span_position(*span, text, whole.start);
    }
    return text;
}

std::int32_t PatternMatcher::submatch_count() const {
    if (matches_.empty()) return 0;
    return clamp_to_int32(matches_.front().groups.size() - 1);
}

const PatternMatcher::Span* PatternMatcher::find_span(std::int32_t match_index,
                                                      std::int32_t group_index) const {
    if (match_index < 1 || static_cast<std::size_t>(match_index) > matches_.size()) return nullptr;
    const Match& match = matches_[static_cast<std::size_t>(match_index - 1)];
    if (group_index < 0 || static_cast<std::size_t>(group_index) >= match.groups.size()) {
        return nullptr;
    }
    return &match.groups[static_cast<std::size_t>(group_index)];
}

Text PatternMatcher::span_text(const Span& span) const {
    return text_from_wide(std::wstring_view(wide_subject_).substr(span.start, span.length));
}

// The byte offset that the wide characters before the span convert to, when
// the subject holds `text` there. Subject bytes that do not survive conversion
// unchanged (invalid sequences) can shift that offset; then the first
// occurrence of `text` found from byte `search_from` on is taken instead.
std::int32_t PatternMatcher::span_position(const Span& span, const Text& text,
                                           std::size_t search_from) const {
    const Text before = text_from_wide(std::wstring_view(wide_subject_).substr(0, span.start));
    const std::int32_t offset = text_length(before);
    if (mid_text(subject_, offset + 1, text_length(text)) == text) return offset;
    return find_text(subject_, text, clamp_to_int32(search_from), Case::exact) - 1;
}

// What a search for the empty text from the first byte gives: 0, or -2 when
// the subject is empty.
std::int32_t PatternMatcher::missing_position() const {
    return find_text(subject_, Text(), 0, Case::exact) - 1;
}

}  // namespace kelvane
