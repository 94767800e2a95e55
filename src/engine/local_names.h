#pragma once
// Where smart mode looks for the local file of a src, given the one picture
// the user picked.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/run_hooks.h"
#include "text/text.h"

namespace kelvane {

class LocalNames {
public:
    explicit LocalNames(const Text& picture_path);

    // The src's own file: its file name (read by src_file) in the picked
    // picture's folder; empty when the src names no file or no picture is picked.
    Text own_file(const Text& src) const;

    // A guess for a slice renamed after export: the picked picture's name
    // with the src's numbered tail in place of its own (images/index_05.jpg:
    // ...page_05.jpg when page_01.jpg was picked). Empty when either file
    // name has no tail, or when the guess is the own file.
    Text numbered_file(const Text& src) const;

    // True when the src's file stands in a folder named as the picked
    // picture's folder (images/a.jpg when D:\work\images\page_01.jpg was picked).
    bool in_picked_folder(const Text& src) const;

    // The picked path without the numbered tail of its file name; the whole
    // path when the file name has none.
    const Text& path_prefix() const { return prefix_; }

private:
    Text prefix_;
    Text folder_;  // with its trailing separator; empty when the path has none
    bool numbered_ = false;
};

// The local file found for one picture.
struct LocalFile {
    Text path;               // the file measured: the own file, or the numbered guess
    std::int64_t size = 0;   // 0 when neither was found
    bool by_number = false;  // the own file is missing and the numbered guess was found
};

// The local file of each of `targets` (distinct srcs, as a browser requests
// them): its own file when that has a size; else the numbered guess, when no
// other src names that file or guesses it too, so that two srcs never share
// a file unless they name it (a file name that srcs in several folders
// share is the file of those in a folder named as the picked picture's). `size_of` gives 0 for a missing file; progress
// "正在读取本地图片 i/n..." before each src's own file. Nothing when cancelled.
std::optional<std::vector<LocalFile>> find_local_files(const std::vector<Text>& targets, const LocalNames& names,
                                                       const std::function<std::int64_t(const Text&)>& size_of,
                                                       const RunHooks& hooks = {});

// Where the local pictures of a page are looked for: beside the slice the
// user picked or dropped, and relative to the page's own folder.
struct PageView {
    Text picked_picture;  // a slice's full path; empty when none
    Text page_folder;     // the folder of the page; empty when none
};

// Which local file each of `srcs` (as a browser requests them) names, seen
// from `view`: its own file beside the picked picture; else the file it
// names relative to the page's folder; else the numbered guess beside the
// picked picture (find_local_files' rules). Size 0 for a file not found
// anywhere, and an empty path too for a URL or a fragment. `size_of` gives 0
// for a missing file. Nothing when cancelled.
std::optional<std::vector<LocalFile>> find_src_files(const std::vector<Text>& srcs, const PageView& view,
                                                     const std::function<std::int64_t(const Text&)>& size_of,
                                                     const RunHooks& hooks = {});

// The numbered tail of a path's file name, such as 05.jpg in
// images/page_05.jpg: two or three digits, a dot and three characters that
// are not digits; folder names are not looked at. Empty when there is none.
Text file_name_tail(const Text& path);

// The file a src names: without the white space around it, its query string
// and its fragment ("images/bg.png?v=2#top": images/bg.png), percent-decoded.
// Relative as the src is, with its separators as written.
Text src_file(const Text& src);

// True when `src` (white space around it trimmed) is a URL rather than a file
// path: it starts with "//" or "\\", or with a scheme of two characters or
// more ("http:", "data:"; "C:" is a drive).
bool is_url(std::string_view src);

// %XX sequences turned into their bytes: each run of them read as UTF-8 when
// its bytes form UTF-8, else kept as those bytes; the name's other bytes
// (GB18030 characters typed as they are) stay as they are.
Text percent_decoded(const Text& name);

}  // namespace kelvane
