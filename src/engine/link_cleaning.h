#pragma once
// The link list as users paste it, made into links fit to stand as img srcs:
// the links are taken out of the forms picture spaces and uploaders copy them
// in (HTML tags, Markdown, forum code, several on a line), and what a copy
// from a web page, a chat or a spreadsheet leaves around or inside a link is
// removed or percent-encoded, so that the attribute it is written into stays
// whole.

#include "text/text.h"

namespace kelvane {

// One link. Invisible characters (byte-order mark, zero-width space, joiner
// and non-joiner, word joiner) removed wherever they stand; white space
// around the line (ASCII blanks and control characters, full-width and
// no-break spaces) removed; then one pair of surrounding quotes ("…", '…',
// “…”, ‘…’) or angle brackets (<…>) and the white space inside them; then a
// blank, '"', '\'', '<', '>' and every control character left inside
// percent-encoded (%20, %22, %27, %3C, %3E, %0A...). Other characters, "%"
// included, stay as they are. The empty text when nothing is left.
Text clean_link(const Text& line);

// The links one line of the list holds, each cleaned by clean_link, in order:
// - when the line holds <img> tags, Markdown images ![…](…) or forum images
//   [img]…[/img] (in any mix), the src or address of each; an <a href> or a
//   Markdown link around an image gives the image's own;
// - otherwise, when it holds several absolute links (http://, https://, //)
//   separated by white space, commas or semicolons (ASCII or full-width) or
//   ideographic commas, each of them: the line is cut
//   only where a new link begins, so one link with blanks or quotes inside
//   stays whole;
// - otherwise the line itself, cleaned: a line without a link stays one
//   line, and an empty or blank line gives one empty text.
TextArray links_of_line(const Text& line);

// links_of_line of every line, in order; empty lines stay as empty texts.
TextArray clean_link_lines(const TextArray& lines);

}  // namespace kelvane
