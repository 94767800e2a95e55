#pragma once
// Files dropped on the window: a page (slice code) or a links file read whole
// and decoded to Text, and the picture a page's first local src names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace kelvane {

// Larger files are not read.
constexpr std::int64_t kDroppedFileLimit = 20 * 1024 * 1024;

struct LoadedFile {
    enum class Status {
        loaded,
        too_large,    // over kDroppedFileLimit bytes
        undecodable,  // invalid in its charset, or holds a NUL: not a text file
        unreadable,   // missing, not a regular file, or a read failed
    };
    Status status = Status::unreadable;
    Text text;  // when loaded
    // A loaded page whose charset no byte order mark or meta names, and whose
    // bytes are more than ASCII: the charset they were read in, "UTF-8" or
    // "GB18030". Empty otherwise.
    std::string guessed_charset;
};

// A page decoded, and the charset it was read in.
struct DecodedPage {
    Text text;
    std::string charset;   // "UTF-8", "GB18030", or what a meta names ("big5"...)
    bool guessed = false;  // named by no byte order mark or meta, and more than ASCII
};

// A page's charset: a UTF-8 or UTF-16 byte order mark; else the charset a
// <meta charset> or <meta http-equiv="Content-Type" content="...; charset=">
// in the first 4096 bytes names, when ICU knows it (the GB2312/GBK family is
// read as GB18030, UTF-16 named in ASCII bytes as UTF-8); else UTF-8 when the
// bytes are valid UTF-8 (as what editors save today is, and GBK text
// practically never is); else GB18030. Nothing when the bytes are invalid in
// that charset or hold a NUL. The same on every system.
LoadedFile read_page_file(const Text& path);
std::optional<DecodedPage> decode_page(std::string_view bytes);

// A links file's charset: a byte order mark; else UTF-8 when the bytes are
// valid UTF-8; else GB18030.
LoadedFile read_links_file(const Text& path);
std::optional<Text> decode_links(std::string_view bytes);

// The charset label a page's meta element gives within its first 4096 bytes,
// trimmed and in lower case; empty when there is none.
std::string meta_charset(std::string_view page);

// The picture of the page's first local img src (the first that is not a URL),
// or, when no img src is local, of its first other picture reference: read by
// src_file, with "\" or "/" separators, taken relative to the page's folder,
// when that is an existing regular file; empty otherwise.
Text first_local_picture(const Text& code, const Text& page_path);

}  // namespace kelvane
