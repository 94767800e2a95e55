#pragma once
// Text in and out of the window's edit boxes. Multi-line boxes give every line
// break as "\r\n" and take "\r\n" (or a lone "\r" or "\n") as one line break.

#include "text/text.h"

class QPlainTextEdit;

namespace kelvane {

Text edit_box_text(const QPlainTextEdit& box);
// Replaces the whole text.
void set_edit_box_text(QPlainTextEdit& box, const Text& text);

}  // namespace kelvane
