#pragma once
// Tags that name the same src are one picture: it takes one link, written
// into every one of them. Both modes group their tags this way.

#include <cstddef>
#include <vector>

#include "engine/picture_refs.h"
#include "engine/replace_result.h"

namespace kelvane {

// One picture per distinct src of `tags`, in order of first use, counting its
// tags; `picture_of_tag` maps each tag to its picture.
std::vector<PictureAccount> distinct_pictures(const std::vector<PictureRef>& tags, std::vector<std::size_t>& picture_of_tag);

}  // namespace kelvane
