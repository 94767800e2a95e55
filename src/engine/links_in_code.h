#pragma once
// Links the code holds already. A re-run with the whole list pasted again
// brings back the lines the first run wrote into the code: both modes set
// those lines aside before any pairing, so that none takes a second picture.

#include <vector>

#include "engine/picture_refs.h"
#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// The distinct values of `refs` (find_all_picture_refs) that are links
// already (is_picture_link), white space around them trimmed, in byte order.
std::vector<Text> links_in_code(const std::vector<PictureRef>& refs);

// True when `in_code` (as links_in_code gives it) holds `line`.
bool holds_link(const std::vector<Text>& in_code, const Text& line);

// The lines of `lines` that `in_code` does not hold, in order.
TextArray lines_not_in_code(const TextArray& lines, const std::vector<Text>& in_code);

// One account per non-empty line of `lines`, in order: those of `kept`, one
// per non-empty line not in `in_code`, in order, and for each line in
// `in_code` one that says so.
std::vector<LinkAccount> with_lines_in_code(const TextArray& lines, const std::vector<Text>& in_code,
                                            std::vector<LinkAccount> kept);

}  // namespace kelvane
