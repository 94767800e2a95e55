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
// Esc right after a replace, when no clipboard manager keeps what was copied:
// a second Esc closes the window and the copied code goes with it.
Text message_second_escape_loses_clipboard();
// The last line of a tooltip that gives only the first of `total` lines;
// `check_page`: a click shows them all.
Text tool_tip_more_lines(std::size_t total, bool check_page);
Text message_preview_opened();
// The preview was opened, but `not_found` of the code's `total` local pictures were not found (0 < not_found).
Text message_preview_opened_not_found(std::size_t not_found, std::size_t total);
// The note at the foot of a preview whose local pictures were not all found.
Text preview_note_not_found(std::size_t not_found, std::size_t total);
// The preview page could be written nowhere.
Text message_preview_not_written();
// The preview page was written as `path` (in the system's own form), but no program opened it.
Text message_preview_not_opened(const Text& path);
// The line pane 1's tooltip gains while a run's check page can be opened.
Text check_page_hint();
// The check page could be written nowhere.
Text message_check_page_not_written();
// The check page was written as `path` (in the system's own form), but no program opened it.
Text message_check_page_not_opened(const Text& path);
// The check page opened found none of the run's local slices.
Text message_check_page_slices_not_found();
// The check page opened found `not_found` of its `total` local slices missing (0 < not_found < total).
Text message_check_page_slices_missing(std::size_t not_found, std::size_t total);
// Pane 1's text while a run lasts: its `progress`, and that Esc cancels it.
Text message_with_cancel_hint(const Text& progress);
Text message_no_picture_path();
Text message_picture_path_found();
// The picked picture's folder holds `found` of the code's `total` local pictures (found < total).
Text message_pictures_partly_found(std::size_t found, std::size_t total);
// Sequence mode took a dropped slice: the preview and the check page look
// beside it, where `found` of the code's `total` local pictures are.
Text message_slice_noted(std::size_t found, std::size_t total);
Text message_sequence_mode();
Text message_smart_mode();
// `message` after the word that `marked` characters the boxes held and text
// cannot (a NUL) went into the code as the mark U+FFFD; `message` itself when none.
Text with_marked_characters(const Text& message, std::size_t marked);

}  // namespace kelvane
