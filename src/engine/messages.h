#pragma once
// Every status message the replacement engine shows in pane 1 of the status bar.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

// The slice code holds no "01.".
Text message_code_not_recognised();
// The link list holds no "http:".
Text message_links_not_recognised();
// A mode has finished and the code is on the clipboard.
Text message_done();
// Sequence mode has finished, but `missing` srcs had no line to receive.
Text message_done_with_missing_links(std::int32_t missing);
// Smart mode is reading the `number`-th of the code's `total` local pictures.
Text message_reading_local_pictures(std::int64_t number, std::int64_t total);
// Smart mode has downloaded `done` of `total` links.
Text message_downloading_pictures(std::int64_t done, std::int64_t total);

}  // namespace kelvane
