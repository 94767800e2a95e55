#pragma once
// What a press of "替换并复制" works on: the texts of the two boxes, the picked
// picture and the chosen mode, taken when the button is pressed.

#include "text/text.h"

namespace kelvane {

enum class Mode {
    smart,     // pairs by picture size ("按智能")
    sequence,  // pairs by order ("按序号")
};

struct ReplaceRequest {
    Text code;          // the slice code
    Text links;         // the link list, one link per line, lines joined by "\r\n"
    Text picture_path;  // smart mode: full path of one local slice picture
    Mode mode = Mode::smart;
};

}  // namespace kelvane
