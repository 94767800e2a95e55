#pragma once
// A Window that keeps the texts of 编辑框1 and 编辑框2 in memory while a command
// runs and writes each changed box to the real window once, at flush(). A run
// writes both boxes on every pass; with megabytes of slice code, pushing each
// of those writes into a widget would cost far more than the run itself.
// No command or user input is taken while a run lasts, so nothing can read the
// boxes in between, and their final texts are the same.
// Everything else, 编辑框_路径 included (its write runs a handler), goes straight
// through.

#include <optional>

#include "engine/window.h"

namespace kelvane {

class BufferedWindow final : public Window {
public:
    explicit BufferedWindow(Window& target) : target_(target) {}
    BufferedWindow(const BufferedWindow&) = delete;
    BufferedWindow& operator=(const BufferedWindow&) = delete;
    // Flushes what is still pending.
    ~BufferedWindow() override { flush(); }

    // Writes every box changed since the last flush to the real window, once.
    void flush();

    Text text(EditBox box) const override;
    void set_text(EditBox box, const Text& text) override;
    bool is_checked(RadioButton button) const override { return target_.is_checked(button); }

    void list_clear() override { target_.list_clear(); }
    std::int32_t list_append() override { return target_.list_append(); }
    void list_set_text(std::int32_t index, std::int32_t column, const Text& text) override {
        target_.list_set_text(index, column, text);
    }
    Text list_get_text(std::int32_t index, std::int32_t column) const override {
        return target_.list_get_text(index, column);
    }
    std::int32_t list_count() const override { return target_.list_count(); }

    void set_status_text(std::int32_t pane, const Text& text) override { target_.set_status_text(pane, text); }
    bool set_clipboard_text(const Text& text) override { return target_.set_clipboard_text(text); }

private:
    struct Slot {
        mutable std::optional<Text> text;  // read from the target on first use
        bool dirty = false;
    };
    Slot* slot(EditBox box);
    const Slot* slot(EditBox box) const;

    Window& target_;
    Slot code_;   // 编辑框1
    Slot links_;  // 编辑框2
};

}  // namespace kelvane
