#include "platform/page_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/img_tags.h"
#include "engine/local_names.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

constexpr std::size_t kMetaScanBytes = 4096;
constexpr const char* kDefaultCharset = "GB18030";

using Decoder = std::optional<Text> (*)(std::string_view);

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool starts_with_lowered(std::string_view s, std::size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(s[at + i]) != prefix[i]) return false;
    }
    return true;
}

// The byte order mark's charset and length; null when there is none.
std::optional<std::pair<const char*, std::size_t>> byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::pair{"UTF-8", std::size_t{3}};
    if (bytes.starts_with("\xFF\xFE")) return std::pair{"UTF-16LE", std::size_t{2}};
    if (bytes.starts_with("\xFE\xFF")) return std::pair{"UTF-16BE", std::size_t{2}};
    return std::nullopt;
}

// One attribute of a tag from `at`: name in lower case and value; `at` moves
// past it. Null at the tag's end.
struct Attribute {
    std::string name;
    std::string_view value;
};

std::optional<Attribute> next_attribute(std::string_view s, std::size_t& at) {
    while (at < s.size() && (is_space(s[at]) || s[at] == '/')) ++at;
    if (at >= s.size() || s[at] == '>') return std::nullopt;
    const std::size_t name_begin = at;
    while (at < s.size() && !is_space(s[at]) && s[at] != '=' && s[at] != '>' && s[at] != '/') ++at;
    Attribute attribute{lowered(s.substr(name_begin, at - name_begin)), {}};
    std::size_t probe = at;
    while (probe < s.size() && is_space(s[probe])) ++probe;
    if (probe >= s.size() || s[probe] != '=') return attribute;
    at = probe + 1;
    while (at < s.size() && is_space(s[at])) ++at;
    if (at < s.size() && (s[at] == '"' || s[at] == '\'')) {
        const char quote = s[at++];
        const std::size_t close = s.find(quote, at);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        attribute.value = s.substr(at, end - at);
        at = close == std::string_view::npos ? s.size() : close + 1;
    } else {
        const std::size_t value_begin = at;
        while (at < s.size() && !is_space(s[at]) && s[at] != '>') ++at;
        attribute.value = s.substr(value_begin, at - value_begin);
    }
    return attribute;
}

// "text/html; charset=gbk" gives "gbk".
std::string_view charset_in_content(std::string_view content) {
    const std::string lower_content = lowered(content);
    std::size_t at = 0;
    while ((at = lower_content.find("charset", at)) != std::string::npos) {
        at += 7;
        std::size_t probe = at;
        while (probe < content.size() && is_space(content[probe])) ++probe;
        if (probe >= content.size() || content[probe] != '=') continue;
        ++probe;
        while (probe < content.size() && is_space(content[probe])) ++probe;
        if (probe < content.size() && (content[probe] == '"' || content[probe] == '\'')) {
            const char quote = content[probe++];
            const std::size_t close = content.find(quote, probe);
            if (close == std::string_view::npos) return {};
            return content.substr(probe, close - probe);
        }
        std::size_t end = probe;
        while (end < content.size() && !is_space(content[end]) && content[end] != ';') ++end;
        return content.substr(probe, end - probe);
    }
    return {};
}

// The charset a meta tag starting just after "<meta" names; empty when none.
std::string_view charset_of_meta(std::string_view s, std::size_t& at) {
    std::string_view charset;
    std::string_view content;
    bool content_type = false;
    while (const std::optional<Attribute> attribute = next_attribute(s, at)) {
        if (attribute->name == "charset" && charset.empty()) charset = attribute->value;
        if (attribute->name == "content" && content.empty()) content = attribute->value;
        if (attribute->name == "http-equiv") content_type = lowered(trimmed(attribute->value)) == "content-type";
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

LoadedFile read_decoded(const Text& path, Decoder decode) {
    LoadedFile result;
    if (path.empty()) return result;
    const std::filesystem::path file(text_to_utf8(path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return result;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return result;
    if (size > static_cast<std::uintmax_t>(kDroppedFileLimit)) {
        result.status = LoadedFile::Status::too_large;
        return result;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return result;
    // One byte more than the limit tells a file that grew since its size was read.
    std::string bytes(static_cast<std::size_t>(kDroppedFileLimit) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return result;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > static_cast<std::size_t>(kDroppedFileLimit)) {
        result.status = LoadedFile::Status::too_large;
        return result;
    }
    std::optional<Text> text = decode(bytes);
    if (!text) {
        result.status = LoadedFile::Status::undecodable;
        return result;
    }
    result.status = LoadedFile::Status::loaded;
    result.text = std::move(*text);
    return result;
}

bool is_url(std::string_view src) {
    if (src.starts_with("//") || src.starts_with("\\\\")) return true;
    // A scheme: a letter, then letters, digits, "+", "-" or "."; one letter is a drive.
    const std::size_t colon = src.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;
    const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!is_alpha(src[0])) return false;
    return std::all_of(src.begin() + 1, src.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
        return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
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
        } else if (starts_with_lowered(s, at, "<meta") && at + 5 < s.size() &&
                   (is_space(s[at + 5]) || s[at + 5] == '/')) {
            at += 5;
            const std::string_view charset = trimmed(charset_of_meta(s, at));
            if (!charset.empty()) return lowered(charset);
        } else {
            ++at;
        }
    }
    return std::string();
}

std::optional<Text> decode_page(std::string_view bytes) {
    if (const auto mark = byte_order_mark(bytes)) return text_from_charset(bytes.substr(mark->second), mark->first);
    const std::string label = meta_charset(bytes);
    const std::string charset = label.empty() ? std::string() : charset_for_label(label);
    return text_from_charset(bytes, charset.empty() ? kDefaultCharset : charset);
}

std::optional<Text> decode_links(std::string_view bytes) {
    if (const auto mark = byte_order_mark(bytes)) return text_from_charset(bytes.substr(mark->second), mark->first);
    if (std::optional<Text> utf8 = text_from_charset(bytes, "UTF-8")) return utf8;
    return text_from_charset(bytes, kDefaultCharset);
}

LoadedFile read_page_file(const Text& path) { return read_decoded(path, decode_page); }

LoadedFile read_links_file(const Text& path) { return read_decoded(path, decode_links); }

Text first_local_picture(const Text& code, const Text& page_path) {
    for (const ImgSrc& src : find_img_srcs(code)) {
        std::string_view value = trimmed(src.value.bytes());
        if (is_url(value)) continue;
        // A query or fragment is not part of the file's name.
        value = value.substr(0, value.find_first_of("?#"));
        if (value.empty()) return Text();
        std::string relative = text_to_utf8(percent_decoded(Text(value)));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path folder = std::filesystem::path(text_to_utf8(page_path)).parent_path();
        const std::filesystem::path picture = (folder / relative).lexically_normal();
        std::error_code error;
        if (!std::filesystem::is_regular_file(picture, error)) return Text();
        return text_from_utf8(picture.string());
    }
    return Text();
}

}  // namespace kelvane
