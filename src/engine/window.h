#pragma once
// What the replacement engine uses of the main window, and nothing more.
// The real window (ui) and the tests' in-memory fake both implement it.

#include <cstdint>

#include "text/text.h"

namespace kelvane {

enum class EditBox {
    编辑框1,      // the slice code
    编辑框2,      // the link list, or the instructions of the current mode
    编辑框_路径,  // the picture path (hidden)
};

enum class RadioButton {
    单选框1,  // smart mode ("按智能")
    单选框2,  // sequence mode ("按序号")
};

class Window {
public:
    virtual ~Window() = default;

    // Reading right after a write gives what was written; line breaks are "\r\n".
    virtual Text text(EditBox box) const = 0;
    // Replaces the whole text. Writing 编辑框_路径 runs its text-changed
    // handler inside the write, also when the text is unchanged.
    virtual void set_text(EditBox box, const Text& text) = 0;
    virtual bool is_checked(RadioButton button) const = 0;

    // The work list (超级列表框1). Entries and columns count from 0.
    virtual void list_clear() = 0;
    // Adds an entry with empty text; returns its index.
    virtual std::int32_t list_append() = 0;
    // An index with no entry changes nothing.
    virtual void list_set_text(std::int32_t index, std::int32_t column, const Text& text) = 0;
    // The empty text for an empty cell or an index with no entry.
    virtual Text list_get_text(std::int32_t index, std::int32_t column) const = 0;
    virtual std::int32_t list_count() const = 0;

    // Panes count from 0; a pane out of range changes nothing.
    virtual void set_status_text(std::int32_t pane, const Text& text) = 0;
    // True when the clipboard now holds the text.
    virtual bool set_clipboard_text(const Text& text) = 0;
};

}  // namespace kelvane
