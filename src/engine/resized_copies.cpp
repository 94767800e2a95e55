#include "engine/resized_copies.h"

#include <array>
#include <string>

#include "text/ascii.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// A link cut where its parts meet: "https://host" + "/path" + "?query#fragment".
struct LinkParts {
    std::string_view head;
    std::string_view host;  // without user and port
    std::string_view path;
    std::string_view tail;
};

std::optional<LinkParts> split_link(std::string_view link) {
    std::size_t host_begin = 0;
    if (starts_with_ignoring_case(link, 0, "https://")) {
        host_begin = 8;
    } else if (starts_with_ignoring_case(link, 0, "http://")) {
        host_begin = 7;
    } else if (link.starts_with("//")) {
        host_begin = 2;
    } else {
        return std::nullopt;
    }
    const std::size_t path_begin = std::min(link.find_first_of("/?#", host_begin), link.size());
    const std::size_t path_end = std::min(link.find_first_of("?#", path_begin), link.size());
    std::string_view host = link.substr(host_begin, path_begin - host_begin);
    if (const std::size_t at = host.rfind('@'); at != npos) host = host.substr(at + 1);
    host = host.substr(0, host.find(':'));
    return LinkParts{.head = link.substr(0, path_begin),
                     .host = host,
                     .path = link.substr(path_begin, path_end - path_begin),
                     .tail = link.substr(path_end)};
}

// True for `domain` itself and every host under it.
bool on_domain(std::string_view host, std::string_view domain) {
    if (host.size() < domain.size() || !equals_ignoring_case(host.substr(host.size() - domain.size()), domain)) {
        return false;
    }
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

// The end of the picture file extension (".jpg", ".png"...) that begins at
// the dot at `at`; npos when there is none.
std::size_t picture_extension_end(std::string_view name, std::size_t at) {
    static constexpr std::array<std::string_view, 6> kExtensions = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp"};
    for (const std::string_view extension : kExtensions) {
        if (starts_with_ignoring_case(name, at, extension)) return at + extension.size();
    }
    return npos;
}

bool ends_with_picture_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != npos && picture_extension_end(name, dot) == name.size();
}

// The end of the first picture extension in `name` that something follows
// for which `follows` holds; npos when there is none.
template <typename Follows>
std::size_t extension_followed_by(std::string_view name, Follows follows) {
    for (std::size_t dot = name.find('.'); dot != npos; dot = name.find('.', dot + 1)) {
        const std::size_t end = picture_extension_end(name, dot);
        if (end != npos && end < name.size() && follows(name.substr(end))) return end;
    }
    return npos;
}

// "750x750": digits, "x", digits.
bool is_pixel_size(std::string_view s) {
    const std::size_t x = s.find('x');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == npos;
    };
    return x != npos && digits(s.substr(0, x)) && digits(s.substr(x + 1));
}

std::size_t file_name_begin(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == npos ? 0 : slash + 1;
}

// alicdn.com and taobaocdn.com: a suffix after the upload's own name.
std::optional<std::string> alibaba_original(std::string_view path) {
    const std::size_t begin = file_name_begin(path);
    const std::string_view name = path.substr(begin);
    // "…jpg_790x10000.jpg", "…jpg_.webp", "…jpg_q90.jpg" and their combinations.
    const std::size_t end = extension_followed_by(
        name, [](std::string_view rest) { return rest.front() == '_' && ends_with_picture_extension(rest); });
    if (end != npos) return std::string(path.substr(0, begin + end));
    // "….750x750.jpg": a pixel size before the extension.
    const std::size_t extension = name.rfind('.');
    if (extension == npos || extension == 0 || picture_extension_end(name, extension) != name.size()) return std::nullopt;
    const std::size_t size_dot = name.rfind('.', extension - 1);
    if (size_dot == npos || !is_pixel_size(name.substr(size_dot + 1, extension - size_dot - 1))) return std::nullopt;
    const std::string_view stem = path.substr(0, begin + size_dot);
    if (ends_with_picture_extension(stem.substr(begin))) return std::string(stem);
    return std::string(stem) + std::string(name.substr(extension));
}

// 360buyimg.com: a preset or a size in the path, a quality or format after the name.
std::optional<std::string> jd_original(std::string_view path) {
    std::string out(path);
    bool changed = false;
    // "/n0/" to "/n12/": the preset sizes; the picture space serves the upload itself under "/imgzone/".
    if (out.starts_with("/n")) {
        const std::size_t slash = out.find('/', 2);
        const std::string_view number = std::string_view(out).substr(2, slash == npos ? 0 : slash - 2);
        if (!number.empty() && number.size() <= 2 && number.find_first_not_of("0123456789") == npos &&
            std::stoi(std::string(number)) <= 12) {
            out.replace(0, slash, "/imgzone");
            changed = true;
        }
    }
    // "s750x1000_jfs": a size asked for before the file's own path.
    if (const std::size_t jfs = out.find("_jfs/"); jfs != npos) {
        const std::size_t begin = out.rfind('/', jfs) + 1;
        const std::string_view size = std::string_view(out).substr(begin, jfs - begin);
        if (size.starts_with('s') && is_pixel_size(size.substr(1))) {
            out.erase(begin, jfs + 1 - begin);
            changed = true;
        }
    }
    // "…jpg!q70.dpg", "…jpg.avif", "…jpg.webp": re-encoded.
    const std::size_t begin = file_name_begin(out);
    const std::size_t end = extension_followed_by(std::string_view(out).substr(begin), [](std::string_view rest) {
        return rest.front() == '!' || equals_ignoring_case(rest, ".avif") || equals_ignoring_case(rest, ".webp") ||
               starts_with_ignoring_case(rest, 0, ".dpg");
    });
    if (end != npos) {
        out.resize(begin + end);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return out;
}

std::optional<ResizedCopy> copy_of(std::string_view link) {
    const std::optional<LinkParts> parts = split_link(link);
    if (!parts) return std::nullopt;
    const auto copy = [&](std::string_view cdn, std::string_view path, std::string_view tail = {}) {
        std::string original = std::string(parts->head).append(path).append(tail);
        return ResizedCopy{.cdn = cdn, .original = text_from_utf8(original)};
    };
    // Douyin's picture templates: "~tplv-<template>.<format>", its query signing the copy.
    if (const std::size_t tplv = parts->path.find("~tplv-"); tplv != npos) return copy("抖音", parts->path.substr(0, tplv));
    // Pinduoduo's picture processing (Qiniu's syntax): the whole query.
    if (parts->tail.starts_with("?imageMogr2/") || parts->tail.starts_with("?imageView2/")) {
        return copy("拼多多", parts->path);
    }
    if (on_domain(parts->host, "alicdn.com") || on_domain(parts->host, "taobaocdn.com")) {
        if (const std::optional<std::string> path = alibaba_original(parts->path)) return copy("淘宝/天猫", *path, parts->tail);
    }
    if (on_domain(parts->host, "360buyimg.com")) {
        if (const std::optional<std::string> path = jd_original(parts->path)) return copy("京东", *path, parts->tail);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ResizedCopy> resized_copy(const Text& link) {
    // In UTF-8 no byte of a Chinese character is ASCII, so the forms may be looked for byte by byte.
    const std::string utf8 = text_to_utf8(link);
    return copy_of(ascii_trimmed(utf8));
}

}  // namespace kelvane
