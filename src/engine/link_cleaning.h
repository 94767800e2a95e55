#pragma once
// The link list as users paste it, read into links fit to stand as img srcs.
// Each line gives the links it holds and nothing else: the links are taken
// out of the forms picture spaces and uploaders copy them in (HTML tags,
// Markdown, forum code, several on a line) and out of what a copy from a
// spreadsheet, a chat or an editor leaves around them (numbers, labels, a
// file name and a tab, quotes, brackets, punctuation); what is left inside a
// link that would end the attribute it is written into is percent-encoded.

#include <cstddef>
#include <vector>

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

// True when `link` is a link: it begins with "http://" or "https://" (any
// case), or is protocol-relative ("//" and a host).
bool is_link(const Text& link);

// The links one line holds, each cleaned by clean_link, in order; none when
// it holds no link:
// - the image forms, when the line holds any: <img> tags, Markdown images
//   ![…](…) and forum images [img]…[/img] (in any mix), the src or address of
//   each; an <a href> or a Markdown link around an image gives the image's own;
// - else the link forms: <a href="…">…</a>, Markdown links […](…), forum links
//   [url]…[/url] and [url=…]…[/url], the address of each, the text they show
//   left out;
// - else the links written out, cut where a new link begins after white
//   space, commas or semicolons (ASCII or full-width) or ideographic commas,
//   each from its "http://", "https://" or "//" up to a tab, a "<" or the end
//   of its piece, without the quotes, closing brackets and punctuation after
//   it. A ")" or "]" stays when it closes a bracket of the link's own
//   (a(1).jpg), and so do blanks and quotes inside, encoded.
// Addresses taken from HTML tags are read as a browser reads attribute
// values: "&amp;" is "&". A form whose address is no link (is_link) gives
// nothing.
TextArray links_of_line(const Text& line);

// One line of the list as read.
struct LinkLine {
    std::size_t number = 0;  // its line in the list, counted from 1
    // Its visible text, white space around it removed; empty when it holds
    // nothing but white space, quotes, brackets and punctuation (a blank line).
    Text written;
    TextArray links;         // links_of_line; none for a blank line or a line without a link
};

// The lines of a list apart at "\r\n". A line that ends inside an HTML tag
// (<img and a line break before its src) is read together with the lines
// that tag spans, at most kMostTagLines of them, as one LinkLine, numbered
// by its first; its lines are joined by a blank.
inline constexpr std::size_t kMostTagLines = 8;
std::vector<LinkLine> read_link_lines(const TextArray& lines);
std::vector<LinkLine> read_link_lines(const Text& list);

// The links of read_link_lines in order; a blank line, and a line without a
// link, give one empty text.
TextArray clean_link_lines(const TextArray& lines);

// True when `list` holds nothing but white space and invisible characters:
// nothing was pasted.
bool is_blank_list(const Text& list);

// The first `count` characters of `written`, with "…" after them when more
// follow: how messages name a line.
Text line_excerpt(const Text& written, std::size_t count = 20);

}  // namespace kelvane
