#pragma once
// What "预览" writes: the code box's code in the charset the code declares,
// its local pictures pointed at where they lie. The code box and the
// clipboard are never touched.

#include <cstddef>
#include <optional>
#include <string>

#include "engine/local_names.h"
#include "text/text.h"

namespace kelvane {

// The charset the preview is written in: "UTF-8" when the code starts with a
// byte order mark or its meta (in the first 4096 bytes) names UTF-8 or UTF-16;
// "GB18030" when it names none or one of the GB2312/GBK family; else the
// charset it names, when known.
std::string preview_charset(const Text& code);

// The preview file and what it found.
struct PreviewPage {
    Bytes bytes;
    std::size_t local_pictures = 0;  // the code's distinct local pictures
    std::size_t not_found = 0;       // of them, those whose file was not found
};

// The preview of `code` as seen from `where`: the code in preview_charset,
// with each picture reference whose local file find_src_files finds turned
// into that file's "file:" URL; srcs that are URLs, and those not found, stay
// as they are. When some are not found, a note at the foot of the page (in
// character references, whatever the charset) says how many and how to
// show them.
PreviewPage preview_page(const Text& code, const PageView& where);

// The local file of `src` as the preview finds it; none for a URL or a file not found.
std::optional<Text> local_picture_file(const Text& src, const PageView& where);

}  // namespace kelvane
