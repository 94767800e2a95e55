#include "engine/link_cleaning.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/picture_refs.h"
#include "text/ascii.h"

namespace kelvane {
namespace {

// GB18030 forms of the characters a line may be wrapped in.
constexpr std::string_view kFullWidthSpace = "\xA1\xA1";        // U+3000
constexpr std::string_view kNoBreakSpace = "\x81\x30\x84\x32";  // U+00A0

// Characters that show nothing and never belong to a link.
constexpr std::array<std::string_view, 5> kInvisible = {
    "\x84\x31\x95\x33",  // U+FEFF, byte-order mark
    "\x81\x36\xA4\x37",  // U+200B, zero-width space
    "\x81\x36\xA4\x38",  // U+200C, zero-width non-joiner
    "\x81\x36\xA4\x39",  // U+200D, zero-width joiner
    "\x81\x36\xAB\x36",  // U+2060, word joiner
};

// What separates several links on a line, besides white space.
constexpr std::array<std::string_view, 5> kLinkSeparators = {
    ",", ";",
    "\xA3\xAC",  // U+FF0C, full-width comma
    "\xA1\xA2",  // U+3001, ideographic comma
    "\xA3\xBB",  // U+FF1B, full-width semicolon
};

struct QuotePair {
    std::string_view open;
    std::string_view close;
};

constexpr std::array<QuotePair, 5> kQuotePairs = {{
    {"\"", "\""},
    {"'", "'"},
    {"\xA1\xB0", "\xA1\xB1"},  // U+201C, U+201D
    {"\xA1\xAE", "\xA1\xAF"},  // U+2018, U+2019
    {"<", ">"},
}};

using Chars = std::vector<std::string_view>;

bool in(char c, unsigned char low, unsigned char high) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// The length of the GB18030 character at the start of `bytes`: 2 for a lead
// byte and a valid second byte, 4 for a valid four-byte sequence, else 1, so
// that a stray high byte never swallows the ASCII byte after it.
std::size_t character_length(std::string_view bytes) {
    if (bytes.size() >= 2 && in(bytes[0], 0x81, 0xFE)) {
        if (in(bytes[1], 0x40, 0x7E) || in(bytes[1], 0x80, 0xFE)) return 2;
        if (bytes.size() >= 4 && in(bytes[1], 0x30, 0x39) && in(bytes[2], 0x81, 0xFE) && in(bytes[3], 0x30, 0x39)) {
            return 4;
        }
    }
    return 1;
}

// The line cut into its characters.
Chars characters(std::string_view bytes) {
    Chars chars;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = character_length(bytes.substr(at));
        chars.push_back(bytes.substr(at, length));
        at += length;
    }
    return chars;
}

template <std::size_t N>
bool is_one_of(std::string_view c, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// The line without its invisible characters.
std::string visible(std::string_view line) {
    std::string kept;
    kept.reserve(line.size());
    for (const std::string_view c : characters(line)) {
        if (!is_one_of(c, kInvisible)) kept += c;
    }
    return kept;
}

bool is(std::string_view c, char ascii) { return c.size() == 1 && c[0] == ascii; }

bool is_space(std::string_view c) {
    if (c.size() == 1) return static_cast<unsigned char>(c[0]) <= 0x20 || c[0] == 0x7F;
    return c == kFullWidthSpace || c == kNoBreakSpace;
}

bool is_separator(std::string_view c) { return is_space(c) || is_one_of(c, kLinkSeparators); }

bool opens_quote(std::string_view c) {
    return std::any_of(kQuotePairs.begin(), kQuotePairs.end(), [c](const QuotePair& pair) { return c == pair.open; });
}

// True when `lower_word` (ASCII, in lower case) stands at chars[at], ignoring ASCII case.
bool word_at(const Chars& chars, std::size_t at, std::string_view lower_word) {
    if (at > chars.size() || chars.size() - at < lower_word.size()) return false;
    for (std::size_t i = 0; i < lower_word.size(); ++i) {
        const std::string_view c = chars[at + i];
        if (c.size() != 1 || ascii_lower(c[0]) != lower_word[i]) return false;
    }
    return true;
}

// The first index from `from` on where `lower_word` stands; chars.size() when none.
std::size_t find_word(const Chars& chars, std::size_t from, std::string_view lower_word) {
    for (std::size_t at = from; at < chars.size(); ++at) {
        if (word_at(chars, at, lower_word)) return at;
    }
    return chars.size();
}

bool link_begins_at(const Chars& chars, std::size_t at) {
    return word_at(chars, at, "http://") || word_at(chars, at, "https://") || word_at(chars, at, "//");
}

void trim(const Chars& chars, std::size_t& first, std::size_t& last) {
    while (first < last && is_space(chars[first])) ++first;
    while (last > first && is_space(chars[last - 1])) --last;
}

bool needs_encoding(std::string_view c) {
    if (c.size() != 1) return false;
    const auto byte = static_cast<unsigned char>(c[0]);
    return byte < 0x20 || byte == 0x7F || byte == ' ' || byte == '"' || byte == '\'' || byte == '<' || byte == '>';
}

// chars[first, last) as one link: see clean_link.
std::string cleaned(const Chars& chars, std::size_t first, std::size_t last) {
    trim(chars, first, last);
    if (last - first >= 2) {
        for (const QuotePair& pair : kQuotePairs) {
            if (chars[first] == pair.open && chars[last - 1] == pair.close) {
                ++first;
                --last;
                trim(chars, first, last);
                break;
            }
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view c = chars[i];
        if (needs_encoding(c)) {
            const auto byte = static_cast<unsigned char>(c[0]);
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 0x0F];
        } else {
            link += c;
        }
    }
    return link;
}

// A link found in a form, and where the form begins in the line.
struct FormLink {
    std::size_t at = 0;
    std::string link;
};

std::size_t offset_of(const Chars& chars, std::size_t index, std::string_view line) {
    return index < chars.size() ? static_cast<std::size_t>(chars[index].data() - line.data()) : line.size();
}

// Where the address in chars[first, last) ends when a Markdown title follows
// it: white space, then a title in double or single quotes up to the end.
std::size_t before_title(const Chars& chars, std::size_t first, std::size_t last) {
    std::size_t end = last;
    while (end > first && is_space(chars[end - 1])) --end;
    if (end - first < 3 || !(is(chars[end - 1], '"') || is(chars[end - 1], '\''))) return last;
    for (std::size_t open = end - 2; open > first; --open) {
        if (chars[open] == chars[end - 1] && is_space(chars[open - 1])) return open;
    }
    return last;
}

// ![text](address) and ![text](address "title"); brackets inside the address are paired.
void add_markdown_images(const Chars& chars, std::string_view line, std::vector<FormLink>& found) {
    for (std::size_t at = find_word(chars, 0, "!["); at < chars.size(); at = find_word(chars, at, "![")) {
        const std::size_t text_end = find_word(chars, at + 2, "](");
        std::size_t close = text_end + 2;
        for (int depth = 0; close < chars.size(); ++close) {
            if (is(chars[close], '(')) ++depth;
            if (is(chars[close], ')') && depth-- == 0) break;
        }
        if (close >= chars.size()) return;
        found.push_back({offset_of(chars, at, line), cleaned(chars, text_end + 2, before_title(chars, text_end + 2, close))});
        at = close + 1;
    }
}

// [img]address[/img], also with a size or other words in the opening tag: [img=600,400], [img width=600].
void add_forum_images(const Chars& chars, std::string_view line, std::vector<FormLink>& found) {
    for (std::size_t at = find_word(chars, 0, "[img"); at < chars.size(); at = find_word(chars, at, "[img")) {
        const std::size_t after = at + 4;
        if (after >= chars.size() || !(is(chars[after], ']') || is(chars[after], '=') || is_space(chars[after]))) {
            at = after;
            continue;
        }
        std::size_t open_end = after;
        while (open_end < chars.size() && !is(chars[open_end], ']')) ++open_end;
        const std::size_t close = find_word(chars, open_end + 1, "[/img]");
        if (close >= chars.size()) return;
        found.push_back({offset_of(chars, at, line), cleaned(chars, open_end + 1, close)});
        at = close + 6;
    }
}

// The links of the image forms in the line, in the order they stand.
std::vector<FormLink> form_links(const Chars& chars, std::string_view line) {
    std::vector<FormLink> found;
    for (const PictureRef& src : find_img_srcs(Text(line))) {
        const Chars src_chars = characters(src.value.bytes());
        found.push_back({src.begin, cleaned(src_chars, 0, src_chars.size())});
    }
    add_markdown_images(chars, line, found);
    add_forum_images(chars, line, found);
    std::stable_sort(found.begin(), found.end(), [](const FormLink& a, const FormLink& b) { return a.at < b.at; });
    std::erase_if(found, [](const FormLink& form) { return form.link.empty(); });
    return found;
}

// The line cut where a new link begins after a run of separators (and maybe
// an opening quote), once the piece before holds a link of its own; the
// separators at the cuts and at the ends of the pieces are left out.
std::vector<std::pair<std::size_t, std::size_t>> link_pieces(const Chars& chars) {
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t begin = 0;
    bool piece_has_link = false;
    for (std::size_t at = 0; at < chars.size();) {
        if (!is_separator(chars[at])) {
            piece_has_link = piece_has_link || link_begins_at(chars, at);
            ++at;
            continue;
        }
        std::size_t run_end = at;
        while (run_end < chars.size() && is_separator(chars[run_end])) ++run_end;
        const std::size_t next = run_end < chars.size() && opens_quote(chars[run_end]) ? run_end + 1 : run_end;
        if (piece_has_link && link_begins_at(chars, next)) {
            pieces.emplace_back(begin, at);
            begin = run_end;
            piece_has_link = false;
        }
        at = run_end;
    }
    pieces.emplace_back(begin, chars.size());
    if (pieces.size() > 1) {
        for (auto& [first, last] : pieces) {
            while (first < last && is_separator(chars[first])) ++first;
            while (last > first && is_separator(chars[last - 1])) --last;
        }
    }
    return pieces;
}

}  // namespace

Text clean_link(const Text& line) {
    const std::string kept = visible(line.bytes());
    const Chars chars = characters(kept);
    return Text(cleaned(chars, 0, chars.size()));
}

TextArray links_of_line(const Text& line) {
    const std::string kept = visible(line.bytes());
    const Chars chars = characters(kept);
    TextArray links;
    for (FormLink& form : form_links(chars, kept)) links.emplace_back(std::move(form.link));
    if (!links.empty()) return links;
    for (const auto& [first, last] : link_pieces(chars)) links.emplace_back(cleaned(chars, first, last));
    return links;
}

TextArray clean_link_lines(const TextArray& lines) {
    TextArray links;
    links.reserve(lines.size());
    for (const Text& line : lines) {
        for (Text& link : links_of_line(line)) links.push_back(std::move(link));
    }
    return links;
}

}  // namespace kelvane
