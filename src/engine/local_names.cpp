#include "engine/local_names.h"

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/encoding.h"
#include "text/pattern_matcher.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

constexpr const char* kTailPattern = "\\d{2,3}\\.\\D{3,3}";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t follow = 0;
        if (c < 0x80) {
            follow = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
        } else {
            return false;
        }
        if (bytes.size() - i <= follow) return false;
        for (std::size_t k = 1; k <= follow; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += follow + 1;
    }
    return true;
}

// The last "/" or "\" of `path`, as an offset; npos when there is none. "\"
// may be the second byte of a double-byte character, so the scan steps over
// those.
std::size_t last_separator(std::string_view path) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80) {
            i += 2;
            continue;
        }
        if (c == '/' || c == '\\') last = i;
        ++i;
    }
    return last;
}

}  // namespace

Text file_name_tail(const Text& path) {
    PatternMatcher matcher;
    matcher.create(kTailPattern, path);
    return matcher.match_text(1);
}

Text percent_decoded(const Text& name) {
    const std::string_view bytes = name.bytes();
    const auto escaped_byte = [&bytes](std::size_t at) -> int {
        if (bytes[at] != '%' || at + 2 >= bytes.size()) return -1;
        const int high = hex_value(bytes[at + 1]);
        const int low = hex_value(bytes[at + 2]);
        return high < 0 || low < 0 || (high == 0 && low == 0) ? -1 : high * 16 + low;
    };
    std::string decoded;
    decoded.reserve(bytes.size());
    bool changed = false;
    for (std::size_t i = 0; i < bytes.size();) {
        // A run of escapes is UTF-8 when its bytes form it; the bytes between
        // runs are the name's own and stay as they are.
        std::string run;
        for (int byte; i < bytes.size() && (byte = escaped_byte(i)) >= 0; i += 3) run += static_cast<char>(byte);
        if (run.empty()) {
            decoded += bytes[i++];
            continue;
        }
        changed = true;
        if (is_utf8(run)) {
            decoded += text_from_utf8(run).bytes();
        } else {
            decoded += run;
        }
    }
    if (!changed) return name;
    return Text(std::move(decoded));
}

Text src_file(const Text& src) {
    std::string_view path = ascii_trimmed(src.bytes());
    path = path.substr(0, path.find_first_of("?#"));
    return percent_decoded(Text(path));
}

bool is_url(std::string_view src) {
    src = ascii_trimmed(src);
    if (src.starts_with("//") || src.starts_with("\\\\")) return true;
    // A scheme: a letter, then letters, digits, "+", "-" or ".".
    const std::size_t colon = src.find(':');
    if (colon == std::string_view::npos || colon < 2 || !is_ascii_alpha(src[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = src[i];
        if (!is_ascii_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

LocalNames::LocalNames(const Text& picture_path)
    : prefix_(replace_text(picture_path, file_name_tail(picture_path), Text(), 1, 1, Case::ignore)) {
    const std::size_t separator = last_separator(picture_path.bytes());
    if (separator != std::string_view::npos) folder_ = Text(picture_path.bytes().substr(0, separator + 1));
}

std::vector<Text> LocalNames::candidates(const Text& src) const {
    std::vector<Text> names;
    const Text file = src_file(src);
    const Text tail = file_name_tail(file);
    if (!tail.empty()) names.push_back(concat_text({prefix_, tail}));
    if (!folder_.empty()) {
        const std::string_view bytes = file.bytes();
        const std::size_t separator = last_separator(bytes);
        const Text own_name(separator == std::string_view::npos ? bytes : bytes.substr(separator + 1));
        if (!own_name.empty()) {
            const Text in_folder = concat_text({folder_, own_name});
            if (names.empty() || names.front() != in_folder) names.push_back(in_folder);
        }
    }
    return names;
}

}  // namespace kelvane
