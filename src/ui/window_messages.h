#pragma once
// The messages the window's own commands show in pane 1 of the status bar.

#include <cstddef>

#include "text/text.h"

namespace kelvane {

// Pane 0 for the whole run: "提示：".
Text status_hint();
// Pane 1 at start; it tells about clearing the link box by double-click.
Text message_start();
Text message_code_cleared();
Text message_code_copied();
// The clipboard did not take the code.
Text message_copy_failed();
// A run replaced, but the clipboard did not take its code.
Text message_replaced_copy_failed();
// Esc stopped a run: nothing changed.
Text message_replace_cancelled();
// Esc with work in the boxes: a second Esc closes the window and the work is lost.
Text message_second_escape_closes();
Text message_preview_opened();
// The preview page could be written nowhere.
Text message_preview_not_written();
// The preview page was written, but no program opened it.
Text message_preview_not_opened();
// The line pane 1's tooltip gains while a run's check page can be opened.
Text check_page_hint();
// The check page could be written nowhere.
Text message_check_page_not_written();
// The check page was written, but no program opened it.
Text message_check_page_not_opened();
Text message_no_picture_path();
Text message_picture_path_found();
// The picked picture's folder holds `found` of the code's `total` local pictures (found < total).
Text message_pictures_partly_found(std::size_t found, std::size_t total);
Text message_sequence_mode();
Text message_smart_mode();
// `message` after the word that `marked` characters the boxes held and text
// cannot (a NUL) went into the code as the mark U+FFFD; `message` itself when none.
Text with_marked_characters(const Text& message, std::size_t marked);

}  // namespace kelvane
