#pragma once
// Where the window writes the pages it opens in the browser (the preview and
// the check page): a folder of the user's own, never a system folder. Each
// page is one file that its next writing replaces.

#include <string_view>

#include "text/text.h"

namespace kelvane {

struct PageFolders {
    Text own;       // the program's folder when it is the user's own; empty otherwise
    Text fallback;  // the user's cache folder, created when missing
};

struct WrittenPage {
    bool written = false;
    Text path;  // the file written; when none was, the first one tried (empty if none)
};

// Writes `page` as `name` into folders.own, else into folders.fallback.
WrittenPage write_page(const PageFolders& folders, std::string_view name, const Bytes& page);

// `path` made absolute and written as the system writes paths ("\" on Windows), for messages.
Text system_path(const Text& path);

}  // namespace kelvane
