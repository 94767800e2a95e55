#pragma once
// The two instruction texts that the link box shows until the user puts links there:
// eight lines each, joined by "\r\n", no line break after the last.

#include "text/text.h"

namespace kelvane {

// For sequence mode (按序号): sort the uploaded pictures by name, then copy their links.
Text sequence_instructions();
// For smart mode (按智能): pick any one slice picture, copy the links in any order.
Text smart_instructions();

}  // namespace kelvane
