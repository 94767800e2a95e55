#pragma once
// The program's one way to the file system: whole-file reads and writes,
// sizes, what a path names, and the program's own folders. Paths are Text
// (GB18030) handed to Qt as Unicode, so every file name reaches the system
// whole: UTF-8 on Linux, UTF-16 through the wide-character calls on Windows,
// never through the ANSI code page. "/" separates folders on every system
// ("\" is read too on Windows). Nothing here throws.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

// The whole content; empty for an empty path or a missing, empty or unreadable file.
Bytes read_file(const Text& path);

// A regular file read whole, unless it is larger than a limit.
struct FileContent {
    enum class Status {
        read,
        too_large,   // over the limit, by its size or by what a read gave
        unreadable,  // empty path, missing, not a regular file, or a read failed
    };
    Status status = Status::unreadable;
    Bytes bytes;  // when read
};
// `limit` is at least 0.
FileContent read_file_within(const Text& path, std::int64_t limit);

// The first `most` bytes of a regular file, or all of a shorter one; empty
// for an empty path or a missing or unreadable file.
Bytes read_file_start(const Text& path, std::int64_t most);

// The size in bytes, from the file system (nothing is read); 0 for an empty
// path or a missing, empty, unreadable or non-regular file.
std::int64_t file_size(const Text& path);

// True when `path` names a regular file (after following links).
bool is_file(const Text& path);

// True when `path` names a folder.
bool is_folder(const Text& path);

// Creates or truncates the file and writes `data`. False for an empty path
// (no file touched) or when the file cannot be created or written.
bool write_file(const Text& path, const Bytes& data);

// `relative` taken from the folder that holds `file`, with "." and ".."
// resolved and "/" separators; `relative` itself when it is absolute.
// Nothing is looked up on disk.
Text path_beside(const Text& file, const Text& relative);

// The folder of the running executable, without a trailing separator (the
// empty text for an executable in the root folder). Empty before the
// QCoreApplication exists.
Text run_directory();

// This program's folder in the user's cache. On Linux $XDG_CACHE_HOME/kelvane
// when that is an absolute path, else $HOME/.cache/kelvane; empty when neither
// is known. On Windows %LOCALAPPDATA%/Kelvane. The folder may not exist yet.
Text user_cache_directory();

// Creates the folder and any missing parents. True when it exists afterwards.
bool make_directories(const Text& path);

}  // namespace kelvane
