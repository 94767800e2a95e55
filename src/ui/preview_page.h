#pragma once
// What "预览" writes and where: the code box's code in the charset the code
// declares, its local pictures pointed at where they lie, in a folder of the
// user's own. The code box and the clipboard are never touched.

#include <optional>
#include <string>

#include "text/text.h"

namespace kelvane {

// Where the code's local pictures may be found.
struct PreviewPictures {
    Text picked_picture;  // smart mode's picked picture; empty when none
    Text page_folder;     // the folder of the page last dropped on the window; empty when none
};

// The charset the preview is written in: "UTF-8" when the code starts with a
// byte order mark or its meta (in the first 4096 bytes) names UTF-8 or UTF-16;
// "GB18030" when it names none or one of the GB2312/GBK family; else the
// charset it names, when known.
std::string preview_charset(const Text& code);

// The preview file's bytes: `code` in preview_charset, with each picture
// reference whose local picture is found turned into that file's "file:" URL. A src is
// looked for as smart mode looks for it beside the picked picture, then
// relative to the page's folder; srcs that are URLs, and those not found,
// stay as they are.
Bytes preview_page(const Text& code, const PreviewPictures& pictures);

// The local file of `src` as the preview finds it; none for a URL or a file not found.
std::optional<Text> local_picture_file(const Text& src, const PreviewPictures& pictures);

}  // namespace kelvane
