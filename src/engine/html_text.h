#pragma once
// Text written into an HTML page: element content and attribute values alike.

#include <string>
#include <string_view>

#include "text/text.h"

namespace kelvane::html {

// `utf8` with & < > " ' written as character references.
std::string escaped(std::string_view utf8);
// The same for a Text, turned into UTF-8.
std::string escaped(const Text& text);

}  // namespace kelvane::html
