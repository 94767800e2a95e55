#pragma once
// Text in and out of the window's edit boxes. Multi-line boxes give every line
// break as "\r\n" and take "\r\n" (or a lone "\r" or "\n") as one line break.

#include <cstddef>

#include "text/text.h"

class QPlainTextEdit;

namespace kelvane {

// A box's text as Text holds it. A character Text cannot hold (U+0000, as
// pasted from a binary file or a database, and an unpaired surrogate) is
// never a cut: it is read as U+FFFD, the mark a box shows for what it cannot
// show, and counted in `marked` so that the window can say so.
struct BoxText {
    Text text;
    std::size_t marked = 0;
};

BoxText read_edit_box(const QPlainTextEdit& box);
// read_edit_box(box).text
Text edit_box_text(const QPlainTextEdit& box);
// Replaces the whole text.
void set_edit_box_text(QPlainTextEdit& box, const Text& text);

}  // namespace kelvane
