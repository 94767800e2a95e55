#pragma once
// Whether a folder belongs to the user, so that files the program writes for
// the user (the preview) never land in a system folder.

#include "text/text.h"

namespace kelvane {

// True for a folder of the user's own: on Windows one outside the system's
// program and Windows folders; elsewhere one under the user's home, or one
// the user (other than root) owns. False for the empty text, so a program in
// a system folder (/usr/bin) writes its files elsewhere.
bool is_users_own_folder(const Text& folder);

}  // namespace kelvane
