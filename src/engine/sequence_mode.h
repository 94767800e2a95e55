#pragma once
// Sequence mode ("按序号"): the n-th picture of the code receives the n-th
// line of the link list.

#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// Pairs the pictures of `code` with the lines of `links` in order. The lines
// used are emptied in the link box, their line breaks kept; an empty line
// leaves its picture's src as it is.
ReplaceResult replace_in_sequence(const Text& code, const Text& links);

}  // namespace kelvane
