#pragma once
// What a replace run gives back: the new texts of both boxes, what goes to the
// clipboard, the message for the status bar, and which picture took which link.

#include <cstddef>
#include <optional>
#include <vector>

#include "text/text.h"

namespace kelvane {

// One picture of the code (an img tag's src), in code order.
struct PictureAccount {
    Text src;
    std::optional<Text> link;  // the link written in its place; none when it kept its src
};

// One line of the link list, in list order.
struct LinkAccount {
    Text link;
    std::optional<std::size_t> picture;  // index into ReplaceResult::pictures it went to
};

struct ReplaceResult {
    enum class Outcome {
        refused,    // the inputs are not slice code or links: only `message` counts
        replaced,   // the boxes take `code` and `links`, the clipboard `clipboard`
        cancelled,  // stopped before its end: nothing changes
    };

    Outcome outcome = Outcome::refused;
    Text message;  // for the status bar
    Text code;
    Text links;
    std::optional<Text> clipboard;
    // Smart mode has used the picked picture: the user picks one again before the next run.
    bool picture_path_spent = false;
    std::vector<PictureAccount> pictures;
    std::vector<LinkAccount> link_accounts;
};

}  // namespace kelvane
