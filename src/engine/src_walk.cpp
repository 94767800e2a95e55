#include "engine/src_walk.h"

#include "engine/slice_code.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane {

SrcWalk::SrcWalk(const Text& code) : tags_(count_occurrences(code, kTagStart)) {}

std::optional<Text> SrcWalk::next(const Text& code) {
    if (visited_ == tags_) return std::nullopt;
    ++visited_;
    found_ = find_text(code, kTagStart, pos_, Case::exact);
    pos_ = found_;
    return text_between(code, kSrcFront, kSrcBack, found_);
}

void SrcWalk::passed(const Text& written) { pos_ = found_ + text_length(written) + kSrcFrame; }

}  // namespace kelvane
