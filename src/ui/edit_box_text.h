#pragma once
// Text in and out of the window's edit boxes. Multi-line boxes give every line
// break as "\r\n" and take "\r\n" (or a lone "\r" or "\n") as one line break;
// the single-line box keeps its text as it is.

#include "text/text.h"

class QLineEdit;
class QPlainTextEdit;

namespace kelvane {

Text edit_box_text(const QPlainTextEdit& box);
// Replaces the whole text.
void set_edit_box_text(QPlainTextEdit& box, const Text& text);

Text line_box_text(const QLineEdit& box);
// Replaces the whole text.
void set_line_box_text(QLineEdit& box, const Text& text);

}  // namespace kelvane
