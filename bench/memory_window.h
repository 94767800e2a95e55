#pragma once
// A window that keeps its controls in memory, for timing the engine alone.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/window.h"

namespace kelvane::bench {

class MemoryWindow : public Window {
public:
    Text text(EditBox box) const override {
        auto it = texts_.find(box);
        return it == texts_.end() ? Text() : it->second;
    }
    void set_text(EditBox box, const Text& text) override { texts_[box] = text; }
    bool is_checked(RadioButton button) const override {
        return button == RadioButton::单选框1 ? smart_checked : sequence_checked;
    }

    void list_clear() override { list_.clear(); }
    std::int32_t list_append() override {
        list_.emplace_back();
        return static_cast<std::int32_t>(list_.size()) - 1;
    }
    void list_set_text(std::int32_t index, std::int32_t column, const Text& text) override {
        if (column == 0 && index >= 0 && index < list_count()) list_[static_cast<std::size_t>(index)] = text;
    }
    Text list_get_text(std::int32_t index, std::int32_t column) const override {
        if (column != 0 || index < 0 || index >= list_count()) return Text();
        return list_[static_cast<std::size_t>(index)];
    }
    std::int32_t list_count() const override { return static_cast<std::int32_t>(list_.size()); }

    void set_status_text(std::int32_t pane, const Text& text) override {
        if (pane == 1) status = text;
    }
    bool set_clipboard_text(const Text& text) override {
        clipboard = text;
        return true;
    }

    bool smart_checked = false;
    bool sequence_checked = false;
    Text status;
    Text clipboard;

private:
    std::map<EditBox, Text> texts_;
    std::vector<Text> list_;
};

}  // namespace kelvane::bench
