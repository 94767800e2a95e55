#pragma once
// Opening a file or link with the desktop's default program.

#include "text/text.h"

namespace kelvane {

// Asks the desktop to open `target` (a local path, or a URL with a scheme such
// as "https://") and returns at once. Whether a program was found is not
// reported. The empty text opens nothing.
void shell_open(const Text& target);

}  // namespace kelvane
