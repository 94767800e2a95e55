#include "engine/local_names.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "engine/messages.h"
#include "engine/picture_refs.h"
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

// The file name of `path`: what follows its last separator.
std::string_view file_name_of(std::string_view path) {
    const std::size_t separator = last_separator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// True when two srcs name one file relative to the page: their paths alike
// but for letter case, separators and a leading "./".
bool same_relative_file(const Text& a, const Text& b) {
    const auto relative = [](const Text& src) {
        const Text file = src_file(src);
        const std::string_view bytes = file.bytes();
        std::string path;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (static_cast<unsigned char>(bytes[i]) >= 0x80) {  // a double-byte character as it is
                path += bytes.substr(i, 2);
                ++i;
            } else {
                path += bytes[i] == '\\' ? '/' : ascii_lower(bytes[i]);
            }
        }
        while (path.starts_with("./")) path.erase(0, 2);
        return path;
    };
    return relative(a) == relative(b);
}

// The file `src` names relative to `folder` ("/" between them, "\" read as
// "/", a leading "./" dropped); an absolute src as it stands. Empty when
// either is empty.
Text in_folder(const Text& src, const Text& folder) {
    const Text relative = src_file(src);
    if (folder.empty() || relative.empty()) return Text();
    std::string path;
    const std::string_view bytes = relative.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80 && i + 1 < bytes.size()) {  // a double-byte character
            path += bytes.substr(i, 2);
            ++i;
        } else {
            path += bytes[i] == '\\' ? '/' : bytes[i];
        }
    }
    while (path.starts_with("./")) path.erase(0, 2);
    const bool absolute = path.starts_with('/') || (path.size() >= 2 && is_ascii_alpha(path[0]) && path[1] == ':');
    if (absolute) return Text(std::move(path));
    const std::string_view base = folder.bytes();
    const bool separated = base.ends_with('/') || base.ends_with('\\');
    return Text(std::string(base) + (separated ? "" : "/") + path);
}

}  // namespace

Text file_name_tail(const Text& path) {
    PatternMatcher matcher;
    matcher.create(kTailPattern, Text(file_name_of(path.bytes())));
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

LocalNames::LocalNames(const Text& picture_path) : prefix_(picture_path) {
    const std::string_view path = picture_path.bytes();
    const std::size_t separator = last_separator(path);
    const std::size_t name_begin = separator == std::string_view::npos ? 0 : separator + 1;
    if (separator != std::string_view::npos) folder_ = Text(path.substr(0, name_begin));
    const Text name(path.substr(name_begin));
    const Text tail = file_name_tail(name);
    if (tail.empty()) return;
    numbered_ = true;
    prefix_ = concat_text({folder_, replace_text(name, tail, Text(), 1, 1, Case::ignore)});
}

Text LocalNames::own_file(const Text& src) const {
    if (prefix_.empty()) return Text();
    const Text name(file_name_of(src_file(src).bytes()));
    return name.empty() ? Text() : concat_text({folder_, name});
}

bool LocalNames::in_picked_folder(const Text& src) const {
    const std::string_view folder = folder_.bytes();
    if (folder.empty()) return false;
    const std::string_view picked = file_name_of(folder.substr(0, folder.size() - 1));
    const Text file = src_file(src);
    const std::string_view path = file.bytes();
    const std::size_t separator = last_separator(path);
    if (separator == std::string_view::npos) return false;
    return equals_ignoring_case(file_name_of(path.substr(0, separator)), ascii_lowered(picked));
}

Text LocalNames::numbered_file(const Text& src) const {
    if (!numbered_) return Text();
    const Text tail = file_name_tail(src_file(src));
    if (tail.empty()) return Text();
    Text guess = concat_text({prefix_, tail});
    return guess == own_file(src) ? Text() : guess;
}

std::optional<std::vector<LocalFile>> find_local_files(const std::vector<Text>& targets, const LocalNames& names,
                                                       const std::function<std::int64_t(const Text&)>& size_of,
                                                       const RunHooks& hooks) {
    std::vector<LocalFile> files(targets.size());
    // How many srcs name or guess each file.
    std::map<std::string, std::size_t> claims;
    std::map<std::string, std::vector<std::size_t>> srcs_of_file;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        files[i].path = names.own_file(targets[i]);
        if (files[i].path.empty()) continue;
        ++claims[files[i].path.bytes()];
        srcs_of_file[files[i].path.bytes()].push_back(i);
    }
    // Srcs in other folders under one file name (images/a.jpg, icons/a.jpg)
    // would share the picked folder's a.jpg: it is the file of those in a
    // folder named as the picked picture's, when they name one file; of none
    // otherwise.
    const auto name_one_file = [&](const std::vector<std::size_t>& srcs) {
        return std::all_of(srcs.begin(), srcs.end(), [&](std::size_t i) {
            return same_relative_file(targets[i], targets[srcs.front()]);
        });
    };
    for (const auto& [file, srcs] : srcs_of_file) {
        if (name_one_file(srcs)) continue;
        std::vector<std::size_t> owners;
        std::copy_if(srcs.begin(), srcs.end(), std::back_inserter(owners),
                     [&](std::size_t i) { return names.in_picked_folder(targets[i]); });
        if (!name_one_file(owners)) owners.clear();
        for (const std::size_t i : srcs) {
            if (std::find(owners.begin(), owners.end(), i) == owners.end()) files[i].path = Text();
        }
    }
    const auto total = static_cast<std::int64_t>(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        hooks.report(message_reading_local_pictures(static_cast<std::int64_t>(i + 1), total));
        if (hooks.cancelled()) return std::nullopt;
        if (!files[i].path.empty()) files[i].size = size_of(files[i].path);
    }
    std::vector<Text> guesses(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (files[i].size > 0) continue;
        guesses[i] = names.numbered_file(targets[i]);
        if (!guesses[i].empty()) ++claims[guesses[i].bytes()];
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (guesses[i].empty() || claims[guesses[i].bytes()] > 1) continue;
        if (hooks.cancelled()) return std::nullopt;
        if (const std::int64_t size = size_of(guesses[i]); size > 0) {
            files[i] = {.path = guesses[i], .size = size, .by_number = true};
        }
    }
    return files;
}

std::optional<std::vector<LocalFile>> find_src_files(const std::vector<Text>& srcs, const PageView& view,
                                                     const std::function<std::int64_t(const Text&)>& size_of,
                                                     const RunHooks& hooks) {
    std::vector<Text> local(srcs.size());  // URLs and fragments stay empty: they name no file
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        if (is_local_target(srcs[i])) local[i] = srcs[i];
    }
    std::vector<LocalFile> files(srcs.size());
    if (!view.picked_picture.empty()) {
        std::optional<std::vector<LocalFile>> beside = find_local_files(local, LocalNames(view.picked_picture), size_of, hooks);
        if (!beside) return std::nullopt;
        files = std::move(*beside);
    }
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        if (files[i].size > 0 && !files[i].by_number) continue;
        const Text path = in_folder(local[i], view.page_folder);
        if (path.empty()) continue;
        if (hooks.cancelled()) return std::nullopt;
        if (const std::int64_t size = size_of(path); size > 0) files[i] = {.path = path, .size = size};
    }
    return files;
}

}  // namespace kelvane
