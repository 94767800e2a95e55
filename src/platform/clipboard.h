#pragma once
// The desktop clipboard as plain Unicode text.

#include "text/text.h"

namespace kelvane {

// Replaces the clipboard's content with `text`. True when the clipboard now
// holds exactly that text; false without a GUI application or when the
// desktop did not take it.
bool set_clipboard_text(const Text& text);

// The clipboard's plain text; empty when it holds none.
Text clipboard_text();

// True when what this program put on the clipboard goes with it: on X11,
// while it still owns the clipboard and nobody owns the CLIPBOARD_MANAGER
// selection (no clipboard manager will take the text over at exit). False
// wherever that cannot be told: Windows keeps the clipboard itself, and
// Wayland does not say.
bool clipboard_lost_on_exit();

}  // namespace kelvane
