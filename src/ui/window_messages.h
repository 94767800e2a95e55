#pragma once
// The messages the window's own commands show in pane 1 of 状态条1.

#include "text/text.h"

namespace kelvane {

// Pane 0 for the whole run: "提示：".
Text status_hint();
// Pane 1 at start; it tells about clearing the link box by double-click.
Text message_start();
Text message_code_cleared();
Text message_code_copied();
Text message_preview_opened();
Text message_no_picture_path();
Text message_picture_path_found();
Text message_sequence_mode();
Text message_smart_mode();

}  // namespace kelvane
