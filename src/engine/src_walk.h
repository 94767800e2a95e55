#pragma once
// The one walk over the img tags of slice code that both modes make: tags are
// counted without regard to case ("img src="), then found one after another
// with exact case from where the last one ended.

#include <cstdint>
#include <optional>

#include "text/text.h"

namespace kelvane {

class SrcWalk {
public:
    // Counts the tags of `code`, the code the walk starts on.
    explicit SrcWalk(const Text& code);

    // The src of the next tag in `code` as it stands now (the start code, or
    // what the caller made of it so far); nothing once every counted tag has
    // been visited. A tag in capitals is counted but not found: its visit
    // takes the first src from the beginning of the code.
    std::optional<Text> next(const Text& code);

    // The src last returned now stands in the code as `written` (itself, or
    // what replaced it); the next search starts just after its closing quote.
    void passed(const Text& written);

private:
    std::int32_t tags_;
    std::int32_t visited_ = 0;
    std::int32_t pos_ = 0;   // where the next search starts
    std::int32_t found_ = 0; // where the last "img src=" was found, or -1
};

}  // namespace kelvane
