#pragma once
// Opening a file or link with the desktop's default program.

#include "text/text.h"

namespace kelvane {

// Asks the desktop to open `target` (a local path, or a URL with a scheme such
// as "https://") and returns at once. True when the desktop took the request
// (a program was found and started); false when it could not, and for the
// empty text, which opens nothing.
bool shell_open(const Text& target);

}  // namespace kelvane
