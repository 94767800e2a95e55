#pragma once
// Tags that name the same src (as a browser requests it: a&amp;b.jpg and
// a&b.jpg are one) are one picture: it takes one link, written into every one
// of them. Both modes group their tags this way.

#include <cstddef>
#include <vector>

#include "engine/picture_refs.h"
#include "engine/replace_result.h"

namespace kelvane {

// One picture per distinct src of `tags`, in order of first use, named by
// its first tag's value as written and counting its tags; `picture_of_tag`
// maps each tag to its picture.
std::vector<PictureAccount> distinct_pictures(const std::vector<PictureRef>& tags, std::vector<std::size_t>& picture_of_tag);

}  // namespace kelvane
