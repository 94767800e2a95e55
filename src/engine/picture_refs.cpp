#include "engine/picture_refs.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/html_attributes.h"
#include "engine/local_names.h"
#include "text/ascii.h"

namespace kelvane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where the content of a raw-text element (script, style) lies, and the
// offset just past its end tag, or the end of the code.
struct RawText {
    std::size_t content_begin = 0;
    std::size_t content_end = 0;
    std::size_t end = 0;
};

RawText raw_text(std::string_view code, std::size_t at, std::string_view name) {
    const std::size_t start_tag_end = code.find('>', at);
    if (start_tag_end == npos) return {code.size(), code.size(), code.size()};
    for (std::size_t i = code.find('<', start_tag_end); i != npos; i = code.find('<', i + 1)) {
        if (code.size() - i >= name.size() + 2 && code[i + 1] == '/' && starts_with_ignoring_case(code, i + 2, name)) {
            const std::size_t close = code.find('>', i);
            return {start_tag_end + 1, i, close == npos ? code.size() : close + 1};
        }
    }
    return {start_tag_end + 1, code.size(), code.size()};
}

bool is_double_byte_lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// A character that continues a CSS name, so that "url(" after it is part of
// another function's name.
bool continues_css_name(char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || is_double_byte_lead(c);
}

// url()s naming these are fonts, style sheets or behaviours, not pictures.
bool names_no_picture(std::string_view value) {
    static constexpr std::array<std::string_view, 7> kExtensions = {"css", "eot", "htc", "otf", "ttf", "woff", "woff2"};
    const std::string_view path = value.substr(0, value.find_first_of("?#"));
    const std::size_t dot = path.rfind('.');
    if (dot == npos || path.find_first_of("/\\", dot) != npos) return false;
    const std::string extension = ascii_lowered(path.substr(dot + 1));
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Adds the reference at [begin, end) of `code`, without the white space around
// it, when it names a local file.
void add_local(std::string_view code, std::size_t begin, std::size_t end, PictureRefKind kind,
               std::vector<PictureRef>& refs) {
    while (begin < end && is_ascii_space(code[begin])) ++begin;
    while (end > begin && is_ascii_space(code[end - 1])) --end;
    const std::string_view value = code.substr(begin, end - begin);
    if (value.empty() || value.front() == '#' || is_url(value)) return;
    if (kind == PictureRefKind::css_url && names_no_picture(value)) return;
    refs.push_back({.begin = begin, .end = end, .value = Text(value), .kind = kind});
}

// The quote that opens a CSS string at `at`, as lower-case bytes; empty when
// there is none. In an attribute value the character references of quotes
// are quotes too: editors write style="background:url(&quot;a.jpg&quot;)".
std::string_view css_quote_at(std::string_view css, std::size_t at, bool in_attribute) {
    if (css[at] == '"') return "\"";
    if (css[at] == '\'') return "'";
    if (!in_attribute || css[at] != '&') return {};
    for (const std::string_view entity : {"&quot;", "&#34;", "&#39;", "&apos;"}) {
        if (starts_with_ignoring_case(css, at, entity)) return entity;
    }
    return {};
}

// Offset of the `quote` that closes the CSS string whose content begins at
// `at`; npos when a line break or the end comes first.
std::size_t css_string_close(std::string_view css, std::size_t at, std::string_view quote) {
    for (std::size_t i = at; i < css.size();) {
        const char c = css[i];
        if (is_double_byte_lead(c) || c == '\\') {
            i += 2;
        } else if (c == '\n' || c == '\r' || c == '\f') {
            return npos;
        } else if (starts_with_ignoring_case(css, i, quote)) {
            return i;
        } else {
            ++i;
        }
    }
    return npos;
}

std::size_t skip_spaces(std::string_view css, std::size_t at) {
    while (at < css.size() && is_ascii_space(css[at])) ++at;
    return at;
}

// Reads the url( whose argument begins at `at` and adds its value; gives the
// offset where the scan goes on.
std::size_t read_css_url(std::string_view css, std::size_t at, bool in_attribute, std::vector<PictureRef>& refs) {
    std::size_t i = skip_spaces(css, at);
    if (i >= css.size()) return i;
    std::size_t value_begin = i;
    std::size_t value_end = i;
    if (const std::string_view quote = css_quote_at(css, i, in_attribute); !quote.empty()) {
        value_begin = i + quote.size();
        value_end = css_string_close(css, value_begin, quote);
        if (value_end == npos) return value_begin;
        i = value_end + quote.size();
    } else {
        // Unquoted: up to white space or ")"; a quote or "(" makes it no URL.
        while (i < css.size() && !is_ascii_space(css[i]) && css[i] != ')') {
            if (css[i] == '"' || css[i] == '\'' || css[i] == '(') return i;
            i += is_double_byte_lead(css[i]) || css[i] == '\\' ? 2 : 1;
        }
        i = std::min(i, css.size());
        value_end = i;
    }
    i = skip_spaces(css, i);
    if (i >= css.size() || css[i] != ')') return i;
    add_local(css, value_begin, value_end, PictureRefKind::css_url, refs);
    return i + 1;
}

// False when no "(" after `begin` follows "url" in any case: most CSS then
// needs no closer reading.
bool may_hold_url(std::string_view css, std::size_t begin) {
    for (std::size_t i = css.find('(', begin); i != npos; i = css.find('(', i + 1)) {
        if (i >= begin + 3 && starts_with_ignoring_case(css, i - 3, "url")) return true;
    }
    return false;
}

// Adds the url()s of the CSS at [begin, end) of `code`, skipping comments
// and strings.
void add_css_urls(std::string_view code, std::size_t begin, std::size_t end, bool in_attribute,
                  std::vector<PictureRef>& refs) {
    const std::string_view css = code.substr(0, end);
    if (!may_hold_url(css, begin)) return;
    std::size_t i = begin;
    while (i < end) {
        const char c = css[i];
        if (is_double_byte_lead(c) || c == '\\') {
            i += 2;
        } else if (c == '/' && i + 1 < end && css[i + 1] == '*') {
            const std::size_t close = css.find("*/", i + 2);
            if (close == npos) return;
            i = close + 2;
        } else if (const std::string_view quote = css_quote_at(css, i, in_attribute); !quote.empty()) {
            const std::size_t close = css_string_close(css, i + quote.size(), quote);
            // An unclosed string ends at its line break.
            i = close != npos ? close + quote.size() : css.find_first_of("\n\r\f", i);
            if (i == npos) return;
        } else if (starts_with_ignoring_case(css, i, "url(") && (i == begin || !continues_css_name(css[i - 1]))) {
            i = read_css_url(css, i + 4, in_attribute, refs);
        } else {
            ++i;
        }
    }
}

// Adds the references of one start tag named `name`, in the order they stand.
// A tag inside an HTML comment (`quiet`) gives its img src alone.
void add_tag_refs(std::string_view code, std::string_view name, const StartTag& tag, bool quiet,
                  std::vector<PictureRef>& refs) {
    const std::size_t first = refs.size();
    const auto add_attribute = [&](const HtmlAttribute& attribute, PictureRefKind kind) {
        add_local(code, attribute.value_begin, attribute.value_begin + attribute.value.size(), kind, refs);
    };
    const bool img = equals_ignoring_case(name, "img");
    if (img) {
        if (const HtmlAttribute* src = tag.find("src"); src != nullptr && !src->value.empty()) {
            refs.push_back({.begin = src->value_begin,
                            .end = src->value_begin + src->value.size(),
                            .value = Text(src->value),
                            .kind = PictureRefKind::img_src});
        }
    }
    if (quiet) return;
    if (const HtmlAttribute* background = tag.find("background")) add_attribute(*background, PictureRefKind::background);
    if (!img && equals_ignoring_case(name, "input")) {
        const HtmlAttribute* type = tag.find("type");
        const HtmlAttribute* src = tag.find("src");
        if (type != nullptr && src != nullptr && equals_ignoring_case(ascii_trimmed(type->value), "image")) {
            add_attribute(*src, PictureRefKind::image_input);
        }
    }
    if (const HtmlAttribute* style = tag.find("style")) {
        add_css_urls(code, style->value_begin, style->value_begin + style->value.size(), true, refs);
    }
    std::sort(refs.begin() + static_cast<std::ptrdiff_t>(first), refs.end(),
              [](const PictureRef& a, const PictureRef& b) { return a.begin < b.begin; });
}

}  // namespace

std::vector<PictureRef> find_picture_refs(const Text& text) {
    const std::string_view code = text.bytes();
    const std::size_t n = code.size();
    std::vector<PictureRef> refs;
    StartTag tag;
    // The end of the HTML comment the scan is in. Its tags are text, but an img
    // element there counts like any other.
    std::size_t comment_end = 0;
    std::size_t at = code.find('<');
    while (at != npos) {
        std::size_t next = at + 1;
        const bool quiet = at < comment_end;
        if (code.substr(at, 4) == "<!--") {
            if (!quiet) {
                const std::size_t close = code.find("-->", at + 2);
                comment_end = close == npos ? n : close + 3;
            }
            next = at + 4;
        } else if (at + 1 < n && is_ascii_alpha(code[at + 1])) {
            std::size_t name_end = at + 2;
            while (name_end < n && !is_ascii_space(code[name_end]) && code[name_end] != '/' && code[name_end] != '>') {
                ++name_end;
            }
            const std::string_view name = code.substr(at + 1, name_end - at - 1);
            if (equals_ignoring_case(name, "script")) {
                next = raw_text(code, at, "script").end;
            } else if (equals_ignoring_case(name, "style")) {
                const RawText style = raw_text(code, at, "style");
                if (!quiet) add_css_urls(code, style.content_begin, style.content_end, false, refs);
                next = style.end;
            } else if (quiet && !equals_ignoring_case(name, "img")) {
                // Text of the comment.
            } else if (read_start_tag(code, name_end, tag)) {
                add_tag_refs(code, name, tag, quiet, refs);
                next = tag.end;
            } else {
                break;  // the code ends inside this tag: the rest is no markup
            }
        }
        at = next < n ? code.find('<', next) : npos;
    }
    return refs;
}

Text replace_picture_refs(const Text& text, const std::vector<PictureRef>& refs,
                          const std::vector<std::optional<Text>>& values) {
    const std::string_view code = text.bytes();
    std::string out;
    std::size_t size = code.size();
    for (std::size_t i = 0; i < refs.size() && i < values.size(); ++i) {
        if (values[i]) size += values[i]->bytes().size();
    }
    out.reserve(size);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < refs.size() && i < values.size(); ++i) {
        if (!values[i]) continue;
        out.append(code.substr(copied, refs[i].begin - copied));
        out.append(values[i]->bytes());
        copied = refs[i].end;
    }
    out.append(code.substr(copied));
    return Text(std::move(out));
}

}  // namespace kelvane
