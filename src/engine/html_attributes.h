#pragma once
// Start tags read as a browser's tokenizer reads them: attribute names in any
// letter case, values in double quotes, single quotes or none. A tag that the
// end of the code cuts off, inside a quoted value or before its ">", makes no
// element. None of the bytes the reader looks for is ever the second byte of a
// GB18030 character, so it may look at single bytes.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace kelvane {

struct HtmlAttribute {
    std::string_view name;        // as written
    std::string_view value;       // without its quotes; empty when it has none
    std::size_t value_begin = 0;  // offset of the value in the code
};

struct StartTag {
    std::vector<HtmlAttribute> attributes;  // in order, repeated names included
    std::size_t end = 0;                    // just past the tag's ">"

    // The first attribute named `lower_name` (given in lower case), the one a
    // browser keeps; null when there is none.
    const HtmlAttribute* find(std::string_view lower_name) const;
};

// Reads the attributes of the start tag whose name ends at `at` into `tag`.
// False when the code ends before the tag does.
bool read_start_tag(std::string_view code, std::size_t at, StartTag& tag);

// An attribute value as a browser reads it: its character references
// ("&amp;", "&#38;", "&#x26;", the named ones editors write) turned into the
// characters they stand for, "&#128;"-"&#159;" into the Windows-1252
// characters of those bytes; anything else byte for byte.
Text decode_character_references(std::string_view value);

// A width or height attribute's value in pixels, read as browsers read
// dimension values: "750", " 750 ", "750px" (what follows the number is
// ignored), "187.5". Nothing for a percentage, zero, or no number.
std::optional<double> html_pixel_length(std::string_view value);

// The value of the last declaration of `lower_property` (given in lower case)
// in the CSS of a style attribute ("width: 750px; height: auto"), without the
// white space around it and its "!important"; nothing when none declares it.
std::optional<std::string_view> css_declaration(std::string_view css, std::string_view lower_property);

// A CSS length in pixels: "750px", "187.5PX". Nothing for zero, another unit,
// a percentage, a keyword ("auto") or anything else.
std::optional<double> css_pixel_length(std::string_view value);

}  // namespace kelvane
