#pragma once
// Reads the img elements of slice code as HTML does: tag and attribute names
// in any letter case, attributes in any order, the value in double quotes,
// single quotes or none. The contents of script and style elements are not
// markup and are skipped, so file names inside JavaScript strings stay as
// they are.

#include <cstddef>
#include <optional>
#include <vector>

#include "text/text.h"

namespace kelvane {

// The src value of one img element, where it stands in the code.
struct ImgSrc {
    std::size_t begin = 0;  // byte offset of the value's first byte
    std::size_t end = 0;    // byte offset just past the value
    Text value;             // never empty
};

// Every img element with a non-empty src, in document order. An element with
// several src attributes counts the first, as browsers do.
std::vector<ImgSrc> find_img_srcs(const Text& code);

// The code with the value of srcs[i] replaced by values[i] where that is set;
// everything else stays byte for byte. `srcs` as find_img_srcs gave them.
Text replace_img_srcs(const Text& code, const std::vector<ImgSrc>& srcs,
                      const std::vector<std::optional<Text>>& values);

}  // namespace kelvane
