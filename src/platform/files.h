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

}  // namespace kelvane
