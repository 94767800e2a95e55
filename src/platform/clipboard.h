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

}  // namespace kelvane
