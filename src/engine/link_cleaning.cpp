#include "engine/link_cleaning.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/html_attributes.h"
#include "engine/picture_refs.h"
#include "text/ascii.h"
#include "text/text_ops.h"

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

// A character a host name may begin with.
bool starts_host(char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80 || c == '[';
}

// A character that makes "//" after it part of a path or a scheme, not a link's start.
bool continues_url(std::string_view c) {
    if (c.size() != 1) return false;
    const char b = c[0];
    return is_ascii_alpha(b) || (b >= '0' && b <= '9') || b == ':' || b == '/' || b == '.' || b == '_' || b == '~' ||
           b == '%' || b == '-' || b == '+' || b == '@';
}

// "http://" or "https://", or "//" and a host where no scheme or path goes before it.
bool link_begins_at(const Chars& chars, std::size_t at) {
    if (word_at(chars, at, "http://") || word_at(chars, at, "https://")) return true;
    return word_at(chars, at, "//") && (at == 0 || !continues_url(chars[at - 1])) && at + 2 < chars.size() &&
           starts_host(chars[at + 2][0]);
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

// The address of each Markdown image ![text](address "title"), or with
// `images` false of each Markdown link [text](address "title"), the title
// optional; brackets inside the address are paired.
void add_markdown(const Chars& chars, std::string_view line, bool images, std::vector<FormLink>& found) {
    for (std::size_t at = find_word(chars, 0, "["); at < chars.size(); at = find_word(chars, at, "[")) {
        const bool image = at > 0 && is(chars[at - 1], '!');
        const std::size_t text_end = find_word(chars, at + 1, "](");
        if (text_end >= chars.size()) return;
        if (image != images) {
            ++at;
            continue;
        }
        std::size_t close = text_end + 2;
        for (int depth = 0; close < chars.size(); ++close) {
            if (is(chars[close], '(')) ++depth;
            if (is(chars[close], ')') && depth-- == 0) break;
        }
        if (close >= chars.size()) return;
        const std::size_t form_at = image ? at - 1 : at;
        found.push_back(
            {offset_of(chars, form_at, line), cleaned(chars, text_end + 2, before_title(chars, text_end + 2, close))});
        at = close + 1;
    }
}

// [tag]address[/tag], also with words in the opening tag: [img=600,400],
// [img width=600]; with `address_in_tag`, [tag=address]text[/tag] gives the
// address in the opening tag.
void add_forum(const Chars& chars, std::string_view line, std::string_view tag, bool address_in_tag,
               std::vector<FormLink>& found) {
    const std::string open = "[" + std::string(tag);
    const std::string close_tag = "[/" + std::string(tag) + "]";
    for (std::size_t at = find_word(chars, 0, open); at < chars.size(); at = find_word(chars, at, open)) {
        const std::size_t after = at + open.size();
        if (after >= chars.size() || !(is(chars[after], ']') || is(chars[after], '=') || is_space(chars[after]))) {
            at = after;
            continue;
        }
        std::size_t open_end = after;
        while (open_end < chars.size() && !is(chars[open_end], ']')) ++open_end;
        const std::size_t close = find_word(chars, open_end + 1, close_tag);
        if (close >= chars.size()) return;
        if (address_in_tag && is(chars[after], '=')) {
            found.push_back({offset_of(chars, at, line), cleaned(chars, after + 1, open_end)});
        } else {
            found.push_back({offset_of(chars, at, line), cleaned(chars, open_end + 1, close)});
        }
        at = close + close_tag.size();
    }
}

// The href of each <a> tag, read as a browser reads it.
void add_anchors(std::string_view line, std::vector<FormLink>& found) {
    StartTag tag;
    for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
        if (!starts_with_ignoring_case(line, at + 1, "a") || at + 2 >= line.size() ||
            !(is_ascii_space(line[at + 2]) || line[at + 2] == '>' || line[at + 2] == '/')) {
            continue;
        }
        if (!read_start_tag(line, at + 2, tag)) return;
        if (const HtmlAttribute* href = tag.find("href")) {
            const Text target = decode_character_references(href->value);
            const Chars href_chars = characters(target.bytes());
            found.push_back({at, cleaned(href_chars, 0, href_chars.size())});
        }
        at = tag.end - 1;
    }
}

// The image forms of the line, then, when it holds none, its link forms: the
// addresses that are links, in the order they stand.
std::vector<FormLink> form_links(const Chars& chars, std::string_view line) {
    std::vector<FormLink> found;
    for (const PictureRef& src : find_img_srcs(Text(line))) {
        const Chars src_chars = characters(src.target.bytes());
        found.push_back({src.begin, cleaned(src_chars, 0, src_chars.size())});
    }
    add_markdown(chars, line, true, found);
    add_forum(chars, line, "img", false, found);
    if (found.empty()) {
        add_anchors(line, found);
        add_markdown(chars, line, false, found);
        add_forum(chars, line, "url", true, found);
    }
    std::stable_sort(found.begin(), found.end(), [](const FormLink& a, const FormLink& b) { return a.at < b.at; });
    std::erase_if(found, [](const FormLink& form) { return !is_link(Text(form.link)); });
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
    return pieces;
}

// Characters after a link that end a sentence or a list item.
bool is_trailing_punctuation(std::string_view c) {
    static constexpr std::array<std::string_view, 14> kPunctuation = {
        ",", ";", ".", ":", "!", "?",
        "\xA3\xAC", "\xA1\xA2", "\xA3\xBB", "\xA1\xA3", "\xA3\xBA", "\xA3\xA1", "\xA3\xBF",  // ，、；。：！？
        "\xA1\xAD",                                                                    // …
    };
    return is_one_of(c, kPunctuation);
}

// Quotes and angle brackets that close what a link was written in.
bool is_closing_quote(std::string_view c) {
    static constexpr std::array<std::string_view, 10> kClosers = {
        "\"", "'", ">",
        "\xA1\xB1", "\xA1\xAF", "\xA1\xB9", "\xA1\xBB", "\xA1\xB7", "\xA1\xB5", "\xA1\xBF",  // ”’」』》〉】
    };
    return is_one_of(c, kClosers);
}

// Brackets a link may hold in pairs: a closing one stays when it closes one of the link's own.
constexpr std::array<QuotePair, 4> kBrackets = {{
    {"(", ")"},
    {"[", "]"},
    {"{", "}"},
    {"\xA3\xA8", "\xA3\xA9"},  // （）
}};

// True when chars[last - 1] closes a bracket that chars[first, last - 1) does not open.
bool closes_unopened_bracket(const Chars& chars, std::size_t first, std::size_t last) {
    for (const QuotePair& bracket : kBrackets) {
        if (chars[last - 1] != bracket.close) continue;
        long depth = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (chars[i] == bracket.open) ++depth;
            if (chars[i] == bracket.close) --depth;
        }
        return depth < 0;
    }
    return false;
}

// The link written out in chars[first, last): from its first link start up
// to a tab or "<", without what closes or punctuates it; empty when the
// piece holds no link.
std::string written_link(const Chars& chars, std::size_t first, std::size_t last) {
    while (first < last && !link_begins_at(chars, first)) ++first;
    if (first == last) return {};
    for (std::size_t i = first; i < last; ++i) {
        if (is(chars[i], '\t') || is(chars[i], '<')) {
            last = i;
            break;
        }
    }
    while (last > first) {
        const std::string_view c = chars[last - 1];
        if (!(is_space(c) || is_trailing_punctuation(c) || is_closing_quote(c) ||
              closes_unopened_bracket(chars, first, last))) {
            break;
        }
        --last;
    }
    return cleaned(chars, first, last);
}

// What may stand around links and is nothing without them: white space,
// quotes, brackets and punctuation.
bool wraps_links(std::string_view c) {
    static constexpr std::array<std::string_view, 5> kOpeners = {
        "\xA1\xB8", "\xA1\xBA", "\xA1\xB6", "\xA1\xB4", "\xA1\xBE",  // 「『《〈【
    };
    if (is_space(c) || is_trailing_punctuation(c) || is_closing_quote(c) || opens_quote(c) || is_one_of(c, kOpeners)) {
        return true;
    }
    return std::any_of(kBrackets.begin(), kBrackets.end(),
                       [c](const QuotePair& bracket) { return c == bracket.open || c == bracket.close; });
}

// Lines of HTML a tag spans: true when the line ends inside a start tag.
bool ends_inside_tag(std::string_view line) {
    StartTag tag;
    for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1)) {
        if (at + 1 >= line.size() || !is_ascii_alpha(line[at + 1])) continue;
        std::size_t name_end = at + 2;
        while (name_end < line.size() && !is_ascii_space(line[name_end]) && line[name_end] != '/' &&
               line[name_end] != '>') {
            ++name_end;
        }
        if (!read_start_tag(line, name_end, tag)) return true;
        at = tag.end - 1;
    }
    return false;
}

}  // namespace

Text clean_link(const Text& line) {
    const std::string kept = visible(line.bytes());
    const Chars chars = characters(kept);
    return Text(cleaned(chars, 0, chars.size()));
}

bool is_link(const Text& link) {
    const std::string_view bytes = link.bytes();
    if (starts_with_ignoring_case(bytes, 0, "http://") || starts_with_ignoring_case(bytes, 0, "https://")) {
        return true;
    }
    return bytes.starts_with("//") && bytes.size() > 2 && starts_host(bytes[2]);
}

TextArray links_of_line(const Text& line) {
    const std::string kept = visible(line.bytes());
    const Chars chars = characters(kept);
    TextArray links;
    for (FormLink& form : form_links(chars, kept)) links.emplace_back(std::move(form.link));
    if (!links.empty()) return links;
    for (const auto& [first, last] : link_pieces(chars)) {
        std::string link = written_link(chars, first, last);
        if (!link.empty()) links.emplace_back(std::move(link));
    }
    return links;
}

std::vector<LinkLine> read_link_lines(const TextArray& lines) {
    std::vector<LinkLine> read;
    read.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size();) {
        std::string joined = lines[i].bytes();
        std::size_t spanned = 1;
        if (ends_inside_tag(joined)) {
            std::string longer = joined;
            for (std::size_t more = 1; more < kMostTagLines && i + more < lines.size(); ++more) {
                longer += ' ';
                longer += lines[i + more].bytes();
                if (!ends_inside_tag(longer)) {
                    joined = std::move(longer);
                    spanned = more + 1;
                    break;
                }
            }
        }
        const std::string kept = visible(joined);
        const Chars chars = characters(kept);
        std::size_t first = 0;
        std::size_t last = chars.size();
        trim(chars, first, last);
        std::string written;
        const auto begin = chars.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = chars.begin() + static_cast<std::ptrdiff_t>(last);
        if (!std::all_of(begin, end, wraps_links)) {
            for (auto c = begin; c != end; ++c) written += *c;
        }
        read.push_back({.number = i + 1, .written = Text(std::move(written)), .links = links_of_line(Text(joined))});
        i += spanned;
    }
    return read;
}

std::vector<LinkLine> read_link_lines(const Text& list) {
    return read_link_lines(split_text(list, Text("\r\n"), std::nullopt));
}

TextArray clean_link_lines(const TextArray& lines) {
    TextArray links;
    links.reserve(lines.size());
    for (LinkLine& line : read_link_lines(lines)) {
        if (line.links.empty()) links.emplace_back();
        for (Text& link : line.links) links.push_back(std::move(link));
    }
    return links;
}

bool is_blank_list(const Text& list) {
    const std::string_view bytes = list.bytes();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::string_view c = bytes.substr(at, character_length(bytes.substr(at)));
        if (!is_space(c) && !is_one_of(c, kInvisible)) return false;
        at += c.size();
    }
    return true;
}

Text line_excerpt(const Text& written, std::size_t count) {
    const Chars chars = characters(written.bytes());
    if (chars.size() <= count) return written;
    std::string excerpt;
    for (std::size_t i = 0; i < count; ++i) excerpt += chars[i];
    excerpt += "\xA1\xAD";  // …
    return Text(std::move(excerpt));
}

}  // namespace kelvane
