#pragma once
// "file:" URLs for local files, safe wherever a page writes them.

#include <string>

#include "text/text.h"

namespace kelvane {

// The "file:" URL of `path` (made absolute), in ASCII: every byte of the
// path's UTF-8 other than letters, digits, "-._~" and the separators is
// percent-encoded, so spaces, parentheses, quotes, "&", "#", "%" and Chinese
// are safe in an HTML attribute, quoted or not, and in CSS url() alike.
// "C:/a b/x.png" gives "file:///C:/a%20b/x.png"; a UNC path //host/share/x
// gives "file://host/share/x". Empty for the empty path.
std::string file_url(const Text& path);

}  // namespace kelvane
