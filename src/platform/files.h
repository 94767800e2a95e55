#pragma once
// Whole-file reads and writes, and the program's own folder. Paths are Text
// (GB18030) turned into native (UTF-8) file names. Nothing here throws.

#include "text/text.h"

namespace kelvane {

// The whole content; empty for an empty path or a missing, empty or unreadable file.
Bytes read_file(const Text& path);

// Creates or truncates the file and writes `data`. False for an empty path
// (no file touched) or when the file cannot be created or written.
bool write_file(const Text& path, const Bytes& data);

// The folder of the running executable, without a trailing separator.
Text run_directory();

// This program's folder in the user's cache: $XDG_CACHE_HOME/kelvane when that
// is an absolute path, else $HOME/.cache/kelvane; empty when neither is known.
// The folder may not exist yet.
Text user_cache_directory();

// Creates the folder and any missing parents. True when it exists afterwards.
bool make_directories(const Text& path);

}  // namespace kelvane
