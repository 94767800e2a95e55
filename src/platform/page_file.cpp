#include "platform/page_file.h"

#include <algorithm>
#include <array>

#include "engine/html_attributes.h"
#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "platform/files.h"
#include "text/ascii.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

constexpr std::size_t kMetaScanBytes = 4096;
constexpr const char* kDefaultCharset = "GB18030";

// The byte order mark's charset and length; null when there is none.
std::optional<std::pair<const char*, std::size_t>> byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::pair{"UTF-8", std::size_t{3}};
    if (bytes.starts_with("\xFF\xFE")) return std::pair{"UTF-16LE", std::size_t{2}};
    if (bytes.starts_with("\xFE\xFF")) return std::pair{"UTF-16BE", std::size_t{2}};
    return std::nullopt;
}

// "text/html; charset=gbk" gives "gbk".
std::string_view charset_in_content(std::string_view content) {
    const std::string lower_content = ascii_lowered(content);
    std::size_t at = 0;
    while ((at = lower_content.find("charset", at)) != std::string::npos) {
        at += 7;
        std::size_t probe = at;
        while (probe < content.size() && is_ascii_space(content[probe])) ++probe;
        if (probe >= content.size() || content[probe] != '=') continue;
        ++probe;
        while (probe < content.size() && is_ascii_space(content[probe])) ++probe;
        if (probe < content.size() && (content[probe] == '"' || content[probe] == '\'')) {
            const char quote = content[probe++];
            const std::size_t close = content.find(quote, probe);
            if (close == std::string_view::npos) return {};
            return content.substr(probe, close - probe);
        }
        std::size_t end = probe;
        while (end < content.size() && !is_ascii_space(content[end]) && content[end] != ';') ++end;
        return content.substr(probe, end - probe);
    }
    return {};
}

// The charset the meta tag whose name ends at `at` names; empty when none.
// `at` moves past the tag, or to the end when the page ends inside it.
std::string_view charset_of_meta(std::string_view s, std::size_t& at) {
    StartTag tag;
    if (!read_start_tag(s, at, tag)) {
        at = s.size();
        return {};
    }
    at = tag.end;
    std::string_view charset;
    std::string_view content;
    bool content_type = false;
    for (const HtmlAttribute& attribute : tag.attributes) {
        if (equals_ignoring_case(attribute.name, "charset") && charset.empty()) charset = attribute.value;
        if (equals_ignoring_case(attribute.name, "content") && content.empty()) content = attribute.value;
        if (equals_ignoring_case(attribute.name, "http-equiv")) {
            content_type = equals_ignoring_case(ascii_trimmed(attribute.value), "content-type");
        }
    }
    if (!charset.empty()) return charset;
    return content_type ? charset_in_content(content) : std::string_view();
}

// The converter for a page's meta label; empty when the label is unknown.
std::string charset_for_label(const std::string& label) {
    static constexpr std::array<std::string_view, 10> kGbFamily = {
        "gb2312", "gbk", "x-gbk", "gb_2312", "gb_2312-80", "chinese", "csgb2312", "csiso58gb231280", "iso-ir-58",
        "gb18030"};
    if (std::find(kGbFamily.begin(), kGbFamily.end(), label) != kGbFamily.end()) return kDefaultCharset;
    // The meta was read as ASCII bytes, so the page cannot be UTF-16.
    if (label.starts_with("utf-16")) return "UTF-8";
    return charset_known(label) ? label : std::string();
}

// The file's bytes, or the status that says why there are none.
std::optional<Bytes> read_bytes(const Text& path, LoadedFile& result) {
    FileContent file = read_file_within(path, kDroppedFileLimit);
    if (file.status == FileContent::Status::too_large) result.status = LoadedFile::Status::too_large;
    if (file.status != FileContent::Status::read) return std::nullopt;
    return std::move(file.bytes);
}

LoadedFile loaded(std::optional<Text> text, std::string guessed_charset = {}) {
    LoadedFile result;
    result.status = text ? LoadedFile::Status::loaded : LoadedFile::Status::undecodable;
    if (text) result.text = std::move(*text);
    if (text) result.guessed_charset = std::move(guessed_charset);
    return result;
}

}  // namespace

std::string meta_charset(std::string_view page) {
    const std::string_view s = page.substr(0, kMetaScanBytes);
    std::size_t at = 0;
    while ((at = s.find('<', at)) != std::string_view::npos) {
        if (s.substr(at).starts_with("<!--")) {
            const std::size_t close = s.find("-->", at + 4);
            if (close == std::string_view::npos) break;
            at = close + 3;
        } else if (starts_with_ignoring_case(s, at, "<meta") && at + 5 < s.size() &&
                   (is_ascii_space(s[at + 5]) || s[at + 5] == '/')) {
            at += 5;
            const std::string_view charset = ascii_trimmed(charset_of_meta(s, at));
            if (!charset.empty()) return ascii_lowered(charset);
        } else {
            ++at;
        }
    }
    return std::string();
}

std::optional<DecodedPage> decode_page(std::string_view bytes) {
    const auto decoded = [](std::optional<Text> text, std::string charset, bool guessed) -> std::optional<DecodedPage> {
        if (!text) return std::nullopt;
        return DecodedPage{.text = std::move(*text), .charset = std::move(charset), .guessed = guessed};
    };
    if (const auto mark = byte_order_mark(bytes)) {
        return decoded(text_from_charset(bytes.substr(mark->second), mark->first), mark->first, false);
    }
    const std::string label = meta_charset(bytes);
    if (std::string charset = label.empty() ? std::string() : charset_for_label(label); !charset.empty()) {
        std::optional<Text> text = text_from_charset(bytes, charset);
        return decoded(std::move(text), std::move(charset), false);
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (std::optional<Text> utf8 = text_from_charset(bytes, "UTF-8")) return decoded(std::move(utf8), "UTF-8", !ascii);
    return decoded(text_from_charset(bytes, kDefaultCharset), kDefaultCharset, !ascii);
}

std::optional<Text> decode_links(std::string_view bytes) {
    if (const auto mark = byte_order_mark(bytes)) return text_from_charset(bytes.substr(mark->second), mark->first);
    if (std::optional<Text> utf8 = text_from_charset(bytes, "UTF-8")) return utf8;
    return text_from_charset(bytes, kDefaultCharset);
}

LoadedFile read_page_file(const Text& path) {
    LoadedFile result;
    const std::optional<Bytes> bytes = read_bytes(path, result);
    if (!bytes) return result;
    std::optional<DecodedPage> page = decode_page(bytes->data());
    if (!page) return loaded(std::nullopt);
    return loaded(std::move(page->text), page->guessed ? page->charset : std::string());
}

LoadedFile read_links_file(const Text& path) {
    LoadedFile result;
    const std::optional<Bytes> bytes = read_bytes(path, result);
    return bytes ? loaded(decode_links(bytes->data())) : result;
}

Text first_local_picture(const Text& code, const Text& page_path) {
    const std::vector<PictureRef> refs = find_picture_refs(code);
    // An img src first: its name carries the slice number the other pictures are found by.
    auto first = std::find_if(refs.begin(), refs.end(), [](const PictureRef& ref) {
        return ref.kind == PictureRefKind::img_src && !is_url(ref.value.bytes());
    });
    if (first == refs.end()) {
        first = std::find_if(refs.begin(), refs.end(),
                             [](const PictureRef& ref) { return ref.kind != PictureRefKind::img_src; });
    }
    if (first == refs.end()) return Text();
    const Text file = src_file(first->value);
    if (file.empty()) return Text();
    // A "\" in a src separates folders on every system.
    std::string relative = text_to_utf8(file);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const Text picture = path_beside(page_path, text_from_utf8(relative));
    return is_file(picture) ? picture : Text();
}

}  // namespace kelvane
