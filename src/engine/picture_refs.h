#pragma once
// Reads where slice code refers to pictures, as a browser reads the page:
// the src of every img element; and, where they name a local file, the
// background attribute of any element, the src of <input type="image">, and
// CSS url(...) in style attributes and <style> elements. Tag and attribute
// names in any letter case, attributes in any order, values in double quotes,
// single quotes or none. Script elements are skipped, so file names inside
// JavaScript strings stay as they are; so are HTML and CSS comments, except
// that an img element inside an HTML comment counts like any other.

#include <cstddef>
#include <optional>
#include <vector>

#include "text/text.h"

namespace kelvane {

enum class PictureRefKind {
    img_src,      // <img src>, local or not
    background,   // the background attribute of any element
    image_input,  // <input type="image" src>
    css_url,      // url(...) in a style attribute or a <style> element
};

// One reference to a picture: its value, where it stands in the code.
struct PictureRef {
    std::size_t begin = 0;  // byte offset of the value's first byte
    std::size_t end = 0;    // byte offset just past the value
    Text value;             // never empty
    PictureRefKind kind = PictureRefKind::img_src;
};

// Every picture reference, in document order. An img element with several
// src attributes counts the first, as browsers do. The kinds other than
// img_src count only local files: not data: URIs, "#fragment"s, URLs with a
// scheme or starting with "//", nor url()s naming fonts or style sheets; their
// value has no white space around it.
std::vector<PictureRef> find_picture_refs(const Text& code);

// The code with the value of refs[i] replaced by values[i] where that is set;
// everything else stays byte for byte. `refs` in document order, as the
// functions above give them.
Text replace_picture_refs(const Text& code, const std::vector<PictureRef>& refs,
                          const std::vector<std::optional<Text>>& values);

}  // namespace kelvane
