#include "engine/picture_refs.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/html_attributes.h"
#include "engine/local_names.h"
#include "text/encoding.h"
#include "text/ascii.h"

namespace kelvane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Elements whose content a browser reads as text, not markup.
constexpr std::array<std::string_view, 9> kTextElements = {"script",  "textarea", "title",    "xmp",      "iframe",
                                                           "noembed", "noframes", "noscript", "plaintext"};

// The offset of the end tag "</name" that closes the element whose content
// begins at `at`, or the end of the code.
std::size_t end_tag(std::string_view code, std::size_t at, std::string_view name) {
    for (std::size_t i = code.find("</", at); i != npos; i = code.find("</", i + 2)) {
        const std::size_t after = i + 2 + name.size();
        if (starts_with_ignoring_case(code, i + 2, name) &&
            (after == code.size() || is_ascii_space(code[after]) || code[after] == '/' || code[after] == '>')) {
            return i;
        }
    }
    return code.size();
}

// The offset just past the comment whose "<!--" stands at `at`.
std::size_t comment_end(std::string_view code, std::size_t at) {
    const std::size_t body = at + 4;
    if (code.substr(body, 1) == ">") return body + 1;   // <!-->
    if (code.substr(body, 2) == "->") return body + 2;  // <!--->
    const std::size_t close = code.find("-->", body);
    const std::size_t bang_close = code.find("--!>", body);
    if (close == npos && bang_close == npos) return code.size();
    return close < bang_close ? close + 3 : bang_close + 4;
}

bool is_double_byte_lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// A character that continues a CSS name, so that "url(" after it is part of
// another function's name.
bool continues_css_name(char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || is_double_byte_lead(c);
}

// The extension of the file `target` names, in lower case, without its
// query string and fragment; empty when it has none.
std::string extension_of(std::string_view target) {
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    const std::size_t dot = path.rfind('.');
    if (dot == npos || path.find_first_of("/\\", dot) != npos) return {};
    return ascii_lowered(path.substr(dot + 1));
}

// url()s naming these are fonts, style sheets or behaviours, not pictures.
bool names_no_picture(std::string_view target) {
    static constexpr std::array<std::string_view, 7> kExtensions = {"css", "eot", "htc", "otf", "ttf", "woff", "woff2"};
    const std::string extension = extension_of(target);
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// A link's target that a browser shows as a picture.
bool names_picture(std::string_view target) {
    static constexpr std::array<std::string_view, 8> kExtensions = {"jpg",  "jpeg", "png", "gif",
                                                                    "webp", "bmp",  "svg", "avif"};
    const std::string extension = extension_of(target);
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f'); }

// The offset just past the CSS escape whose backslash stands at `at`: up to six hex
// digits and one white space after them, or the one character escaped.
std::size_t css_escape_end(std::string_view css, std::size_t at) {
    std::size_t end = at + 1;
    if (end >= css.size() || !is_hex_digit(css[end])) return at + 2;
    while (end < css.size() && end < at + 7 && is_hex_digit(css[end])) ++end;
    if (end < css.size() && is_ascii_space(css[end])) end += css.substr(end, 2) == "\r\n" ? 2 : 1;
    return end;
}

// The CSS value with its escapes decoded: "\(" is "(", "\20 " a blank, a
// backslash before a line break nothing.
Text css_unescaped(std::string_view css) {
    if (css.find('\\') == npos) return Text(css);
    std::string out;
    for (std::size_t i = 0; i < css.size();) {
        if (is_double_byte_lead(css[i])) {
            out.append(css.substr(i, 2));
            i += 2;
        } else if (css[i] != '\\' || i + 1 == css.size()) {
            out += css[i++];
        } else if (is_hex_digit(css[i + 1])) {
            const std::size_t end = css_escape_end(css, i);
            char32_t c = 0;
            for (std::size_t digit = i + 1; digit < end && is_hex_digit(css[digit]); ++digit) {
                c = c * 16 + static_cast<char32_t>(css[digit] <= '9' ? css[digit] - '0' : ascii_lower(css[digit]) - 'a' + 10);
            }
            out += text_from_code_point(c).bytes();
            i = end;
        } else if (css[i + 1] == '\n' || css[i + 1] == '\r' || css[i + 1] == '\f') {
            i += css.substr(i + 1, 2) == "\r\n" ? 3 : 2;
        } else {
            // The escaped character itself, a double-byte one whole.
            const std::size_t length = is_double_byte_lead(css[i + 1]) ? 2 : 1;
            out.append(css.substr(i + 1, length));
            i += 1 + length;
        }
    }
    return Text(std::move(out));
}

struct Scan {
    std::string_view code;
    bool with_links = false;  // also the references that are picture links
    std::vector<PictureRef>& refs;
    std::string_view tag_name = {};            // lower case: the start tags to note in `tags`
    std::vector<std::size_t>* tags = nullptr;  // where each of them begins
};

// Adds the reference at [begin, end) of the code, without the white space
// around it, when it names a local file (or, `with_links`, a picture link).
// `in_attribute`: its character references are decoded.
void add_ref(Scan& scan, std::size_t begin, std::size_t end, PictureRefKind kind, bool in_attribute,
             bool css_quoted = false) {
    const std::string_view code = scan.code;
    while (begin < end && is_ascii_space(code[begin])) ++begin;
    while (end > begin && is_ascii_space(code[end - 1])) --end;
    const std::string_view value = code.substr(begin, end - begin);
    if (value.empty()) return;
    Text target = in_attribute ? decode_character_references(value) : Text(value);
    if (kind == PictureRefKind::css_url) target = css_unescaped(target.bytes());
    const std::string_view bytes = target.bytes();
    if (bytes.empty() || bytes.front() == '#') return;
    if (kind == PictureRefKind::css_url && names_no_picture(bytes)) return;
    if (kind == PictureRefKind::linked_picture && !names_picture(bytes)) return;
    if (is_url(bytes) && !(scan.with_links && is_picture_link(bytes))) return;
    scan.refs.push_back({.begin = begin,
                         .end = end,
                         .value = Text(value),
                         .target = std::move(target),
                         .kind = kind,
                         .css_quoted = css_quoted});
}

void add_attribute(Scan& scan, const HtmlAttribute* attribute, PictureRefKind kind) {
    if (attribute != nullptr) add_ref(scan, attribute->value_begin, attribute->value_begin + attribute->value.size(), kind, true);
}

// Adds each candidate URL of a srcset attribute, as a browser splits it: URLs
// apart by white space, each followed by its descriptors up to a comma.
void add_srcset(Scan& scan, const HtmlAttribute* attribute, PictureRefKind kind) {
    if (attribute == nullptr) return;
    const std::string_view code = scan.code;
    const std::size_t end = attribute->value_begin + attribute->value.size();
    std::size_t i = attribute->value_begin;
    while (i < end) {
        while (i < end && (is_ascii_space(code[i]) || code[i] == ',')) ++i;
        if (i >= end) break;
        const std::size_t url_begin = i;
        while (i < end && !is_ascii_space(code[i])) ++i;
        std::size_t url_end = i;
        if (code[url_end - 1] == ',') {
            // "a.jpg," ends its candidate: no descriptors.
            while (url_end > url_begin && code[url_end - 1] == ',') --url_end;
            add_ref(scan, url_begin, url_end, kind, true);
            continue;
        }
        add_ref(scan, url_begin, url_end, kind, true);
        for (int depth = 0; i < end; ++i) {
            if (code[i] == '(') {
                ++depth;
            } else if (code[i] == ')' && depth > 0) {
                --depth;
            } else if (code[i] == ',' && depth == 0) {
                ++i;
                break;
            }
        }
    }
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
std::size_t read_css_url(Scan& scan, std::string_view css, std::size_t at, bool in_attribute) {
    std::size_t i = skip_spaces(css, at);
    if (i >= css.size()) return i;
    std::size_t value_begin = i;
    std::size_t value_end = i;
    const std::string_view quote = css_quote_at(css, i, in_attribute);
    if (!quote.empty()) {
        value_begin = i + quote.size();
        value_end = css_string_close(css, value_begin, quote);
        if (value_end == npos) return value_begin;
        i = value_end + quote.size();
    } else {
        // Unquoted: up to white space or ")"; a quote or "(" makes it no URL.
        while (i < css.size() && !is_ascii_space(css[i]) && css[i] != ')') {
            if (css[i] == '"' || css[i] == '\'' || css[i] == '(') return i;
            i = css[i] == '\\' ? css_escape_end(css, i) : i + (is_double_byte_lead(css[i]) ? 2 : 1);
        }
        i = std::min(i, css.size());
        value_end = i;
    }
    i = skip_spaces(css, i);
    if (i >= css.size() || css[i] != ')') return i;
    add_ref(scan, value_begin, value_end, PictureRefKind::css_url, in_attribute, !quote.empty());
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
// and strings, and the blocks of @font-face rules, whose url()s are fonts
// whatever their names ("fonts/f.svg#f").
void add_css_urls(Scan& scan, std::size_t begin, std::size_t end, bool in_attribute) {
    const std::string_view css = scan.code.substr(0, end);
    if (!may_hold_url(css, begin)) return;
    std::size_t depth = 0;            // of the braces open
    std::size_t font_face_depth = 0;  // of the @font-face block the scan is in; 0 when none
    bool font_face_next = false;      // the next block is an @font-face block
    std::size_t i = begin;
    while (i < end) {
        const char c = css[i];
        if (is_double_byte_lead(c) || c == '\\') {
            i += 2;
        } else if (c == '@' && starts_with_ignoring_case(css, i, "@font-face")) {
            font_face_next = true;
            i += 10;
        } else if (c == '{') {
            ++depth;
            if (font_face_next && font_face_depth == 0) font_face_depth = depth;
            font_face_next = false;
            ++i;
        } else if (c == '}') {
            if (depth == font_face_depth) font_face_depth = 0;
            if (depth > 0) --depth;
            ++i;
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
            const std::size_t found = scan.refs.size();
            i = read_css_url(scan, css, i + 4, in_attribute);
            if (font_face_depth > 0) scan.refs.resize(found);
        } else {
            ++i;
        }
    }
}

// One dimension of an img as a browser lays it out: a declaration in its
// style overrides its attribute ("width:100%" leaves no width in pixels).
std::optional<double> declared_length(const StartTag& tag, std::string_view lower_name) {
    if (const HtmlAttribute* style = tag.find("style")) {
        if (const std::optional<std::string_view> css = css_declaration(style->value, lower_name)) {
            return css_pixel_length(*css);
        }
    }
    const HtmlAttribute* attribute = tag.find(lower_name);
    return attribute != nullptr ? html_pixel_length(attribute->value) : std::nullopt;
}

std::optional<DeclaredSize> declared_size(const StartTag& tag) {
    const std::optional<double> width = declared_length(tag, "width");
    const std::optional<double> height = declared_length(tag, "height");
    if (!width || !height) return std::nullopt;
    return DeclaredSize{.width = *width, .height = *height};
}

// Adds the references of one start tag named `name`, in the order they stand.
void add_tag_refs(Scan& scan, std::string_view name, const StartTag& tag) {
    const std::size_t first = scan.refs.size();
    if (equals_ignoring_case(name, "img")) {
        if (const HtmlAttribute* src = tag.find("src"); src != nullptr && !src->value.empty()) {
            scan.refs.push_back({.begin = src->value_begin,
                                 .end = src->value_begin + src->value.size(),
                                 .value = Text(src->value),
                                 .target = decode_character_references(src->value),
                                 .kind = PictureRefKind::img_src,
                                 .declared = declared_size(tag)});
        }
        add_srcset(scan, tag.find("srcset"), PictureRefKind::img_srcset);
    } else if (equals_ignoring_case(name, "source")) {
        add_srcset(scan, tag.find("srcset"), PictureRefKind::source_srcset);
    } else if (equals_ignoring_case(name, "input")) {
        const HtmlAttribute* type = tag.find("type");
        if (type != nullptr && equals_ignoring_case(ascii_trimmed(type->value), "image")) {
            add_attribute(scan, tag.find("src"), PictureRefKind::image_input);
        }
    } else if (equals_ignoring_case(name, "video")) {
        add_attribute(scan, tag.find("poster"), PictureRefKind::video_poster);
    } else if (equals_ignoring_case(name, "image")) {
        const HtmlAttribute* href = tag.find("href");
        add_attribute(scan, href != nullptr ? href : tag.find("xlink:href"), PictureRefKind::svg_image);
    } else if (equals_ignoring_case(name, "a") || equals_ignoring_case(name, "area")) {
        add_attribute(scan, tag.find("href"), PictureRefKind::linked_picture);
    }
    add_attribute(scan, tag.find("background"), PictureRefKind::background);
    if (const HtmlAttribute* style = tag.find("style")) {
        add_css_urls(scan, style->value_begin, style->value_begin + style->value.size(), true);
    }
    std::sort(scan.refs.begin() + static_cast<std::ptrdiff_t>(first), scan.refs.end(),
              [](const PictureRef& a, const PictureRef& b) { return a.begin < b.begin; });
}

void scan_code(Scan& scan) {
    const std::string_view code = scan.code;
    const std::size_t n = code.size();
    StartTag tag;
    std::size_t at = code.find('<');
    while (at != npos) {
        std::size_t next = at + 1;
        if (code.substr(at, 4) == "<!--") {
            next = comment_end(code, at);
        } else if (at + 1 < n && (code[at + 1] == '!' || code[at + 1] == '?')) {
            // <!DOCTYPE ...> and other declarations end at their ">".
            const std::size_t close = code.find('>', at);
            next = close == npos ? n : close + 1;
        } else if (at + 2 < n && code[at + 1] == '/' && !is_ascii_alpha(code[at + 2])) {
            // "</>" is dropped; "</" and anything else but a letter opens a bogus comment up to its ">".
            const std::size_t close = code.find('>', at + 2);
            next = close == npos ? n : close + 1;
        } else if (at + 2 < n && code[at + 1] == '/' && is_ascii_alpha(code[at + 2])) {
            // An end tag: its attributes, if any, are read past and ignored.
            std::size_t name_end = at + 3;
            while (name_end < n && !is_ascii_space(code[name_end]) && code[name_end] != '/' && code[name_end] != '>') {
                ++name_end;
            }
            if (!read_start_tag(code, name_end, tag)) break;
            next = tag.end;
        } else if (at + 1 < n && is_ascii_alpha(code[at + 1])) {
            std::size_t name_end = at + 2;
            while (name_end < n && !is_ascii_space(code[name_end]) && code[name_end] != '/' && code[name_end] != '>') {
                ++name_end;
            }
            const std::string_view name = code.substr(at + 1, name_end - at - 1);
            if (!read_start_tag(code, name_end, tag)) break;  // the code ends inside this tag: the rest is no markup
            if (scan.tags != nullptr && equals_ignoring_case(name, scan.tag_name)) scan.tags->push_back(at);
            add_tag_refs(scan, name, tag);
            next = tag.end;
            if (equals_ignoring_case(name, "style")) {
                const std::size_t close = end_tag(code, next, "style");
                add_css_urls(scan, next, close, false);
                next = close;
            } else if (equals_ignoring_case(name, "plaintext")) {
                break;
            } else if (std::any_of(kTextElements.begin(), kTextElements.end(),
                                   [&](std::string_view text_element) { return equals_ignoring_case(name, text_element); })) {
                next = end_tag(code, next, ascii_lowered(name));
            }
        }
        at = next < n ? code.find('<', next) : npos;
    }
}

std::vector<PictureRef> scan_picture_refs(const Text& code, bool with_links) {
    std::vector<PictureRef> refs;
    Scan scan{.code = code.bytes(), .with_links = with_links, .refs = refs};
    scan_code(scan);
    return refs;
}

}  // namespace

std::vector<PictureRef> find_picture_refs(const Text& code) { return scan_picture_refs(code, false); }

std::vector<PictureRef> find_all_picture_refs(const Text& code) { return scan_picture_refs(code, true); }

std::vector<PictureRef> find_img_srcs(const Text& code) {
    std::vector<PictureRef> refs = find_picture_refs(code);
    std::erase_if(refs, [](const PictureRef& ref) { return ref.kind != PictureRefKind::img_src; });
    return refs;
}

std::vector<std::size_t> find_start_tags(const Text& code, std::string_view lower_name) {
    std::vector<PictureRef> refs;
    std::vector<std::size_t> tags;
    Scan scan{.code = code.bytes(), .refs = refs, .tag_name = lower_name, .tags = &tags};
    scan_code(scan);
    return tags;
}

bool is_local_target(const Text& target) {
    const std::string_view bytes = ascii_trimmed(target.bytes());
    return !bytes.empty() && bytes.front() != '#' && !is_url(bytes);
}

bool is_picture_link(std::string_view value) {
    value = ascii_trimmed(value);
    return value.starts_with("//") || starts_with_ignoring_case(value, 0, "http:") ||
           starts_with_ignoring_case(value, 0, "https:");
}

Text css_url_value(const Text& link, bool quoted) {
    const std::string_view bytes = link.bytes();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        if (is_double_byte_lead(c) && i + 1 < bytes.size()) {
            out.append(bytes.substr(i++, 2));
        } else if (c == '\\' || (!quoted && (c == '(' || c == ')'))) {
            out += '\\';
            out += c;
        } else if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>') {
            // As a hex escape of six digits, which needs no blank to end it and
            // holds no quote or blank to end an attribute, quoted or not.
            out += "\\0000";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return Text(std::move(out));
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
        out.append(refs[i].kind == PictureRefKind::css_url ? css_url_value(*values[i], refs[i].css_quoted).bytes()
                                                           : values[i]->bytes());
        copied = refs[i].end;
    }
    out.append(code.substr(copied));
    return Text(std::move(out));
}

}  // namespace kelvane
