#pragma once
// In-memory stand-ins for the main window and the picture measurements, with
// a record of what the engine did to them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/picture_sizes.h"
#include "engine/window.h"
#include "text/encoding.h"

namespace kelvane::testing {

// UTF-8 texts of a test table as Text values.
inline std::vector<Text> texts(const std::vector<std::string>& utf8) {
    std::vector<Text> result;
    for (const auto& s : utf8) result.push_back(text_from_utf8(s));
    return result;
}

class FakeWindow : public Window {
public:
    Text text(EditBox box) const override {
        auto it = texts_.find(box);
        return it == texts_.end() ? Text() : it->second;
    }
    void set_text(EditBox box, const Text& text) override {
        texts_[box] = text;
        if (box == EditBox::编辑框_路径) path_writes.push_back(text);
    }
    bool is_checked(RadioButton button) const override {
        return button == RadioButton::单选框1 ? smart_checked : sequence_checked;
    }

    void list_clear() override { list.clear(); }
    std::int32_t list_append() override {
        list.emplace_back();
        return static_cast<std::int32_t>(list.size()) - 1;
    }
    // Only column 0 exists; anything else is ignored, so a wrong column shows.
    void list_set_text(std::int32_t index, std::int32_t column, const Text& text) override {
        if (column == 0 && index >= 0 && index < list_count()) list[static_cast<std::size_t>(index)] = text;
    }
    Text list_get_text(std::int32_t index, std::int32_t column) const override {
        if (column != 0 || index < 0 || index >= list_count()) return Text();
        return list[static_cast<std::size_t>(index)];
    }
    std::int32_t list_count() const override { return static_cast<std::int32_t>(list.size()); }

    void set_status_text(std::int32_t pane, const Text& text) override { status_writes.emplace_back(pane, text); }
    bool set_clipboard_text(const Text& text) override {
        clipboard_writes.push_back(text);
        return true;
    }

    // Sets a box without recording it as one of the engine's writes.
    void put(EditBox box, const Text& text) { texts_[box] = text; }

    bool smart_checked = false;
    bool sequence_checked = false;
    std::vector<Text> list;
    std::vector<std::pair<std::int32_t, Text>> status_writes;
    std::vector<Text> clipboard_writes;
    std::vector<Text> path_writes;  // every text written to 编辑框_路径, in order

private:
    std::map<EditBox, Text> texts_;
};

class FakePictureSizes : public PictureSizes {
public:
    std::int64_t local_size(const Text& path) override {
        local_paths_asked.push_back(path);
        auto it = local.find(path.bytes());
        return it == local.end() ? 0 : it->second;
    }
    std::int64_t link_size(const Text& link) override {
        links_asked.push_back(link);
        auto it = links.find(link.bytes());
        return it == links.end() ? 0 : it->second;
    }

    std::map<std::string, std::int64_t> local;  // local path -> size; others are missing
    std::map<std::string, std::int64_t> links;  // link -> size; others fail to download
    std::vector<Text> local_paths_asked;
    std::vector<Text> links_asked;
};

}  // namespace kelvane::testing
