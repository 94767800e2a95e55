#pragma once
// Whole-file reads and writes, and the program's own folders. Paths are Text
// (GB18030) handed to Qt as Unicode, so every file name reaches the system
// whole (UTF-8 on Linux, the wide-character calls on Windows). "/" separates
// folders on every system. Nothing here throws.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

// The whole content; empty for an empty path or a missing, empty or unreadable file.
Bytes read_file(const Text& path);

// The size in bytes, from the file system (nothing is read); 0 for an empty
// path or a missing, empty, unreadable or non-regular file.
std::int64_t file_size(const Text& path);

// Creates or truncates the file and writes `data`. False for an empty path
// (no file touched) or when the file cannot be created or written.
bool write_file(const Text& path, const Bytes& data);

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
