#pragma once
// A line of the link list made fit to stand as an img src: what a copy from a
// web page, a chat or a spreadsheet leaves around or inside a link is removed
// or percent-encoded, so that the attribute it is written into stays whole.

#include "text/text.h"

namespace kelvane {

// White space around the line (ASCII blanks and control characters, full-width
// and no-break spaces) removed; then one pair of surrounding quotes ("…",
// '…', “…”, ‘…’) or angle brackets (<…>) and the white space inside them;
// then a blank, '"', '\'', '<', '>' and every control character left inside
// percent-encoded (%20, %22, %27, %3C, %3E, %0A...). Other characters, "%"
// included, stay as they are. The empty text when nothing is left.
Text clean_link(const Text& line);

// clean_link of every line, in order; empty lines stay as empty lines.
TextArray clean_link_lines(TextArray lines);

}  // namespace kelvane
