#pragma once
// Where smart mode looks for the local file of a src, given the one picture
// the user picked.

#include <string_view>
#include <vector>

#include "text/text.h"

namespace kelvane {

class LocalNames {
public:
    explicit LocalNames(const Text& picture_path);

    // The files to try for `src`, read by src_file, in order: the picked
    // picture's path with the file's numbered tail in place of its own
    // (images/page_05.jpg: ...page_05.jpg), when it has such a tail; then the
    // file's own name in the picked picture's folder.
    std::vector<Text> candidates(const Text& src) const;

    // The picked path without its numbered file-name tail; the whole path when
    // it has none.
    const Text& path_prefix() const { return prefix_; }

private:
    Text prefix_;
    Text folder_;  // with its trailing separator; empty when the path has none
};

// The numbered file-name tail of a path, such as 05.jpg in images/page_05.jpg:
// two or three digits, a dot and three characters that are not digits. Empty
// when there is none.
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
