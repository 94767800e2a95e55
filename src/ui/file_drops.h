#pragma once
// Files dropped on the main window. Where a file lands decides what it does:
// a page (.html, .htm) anywhere fills the code box and, in smart mode, picks
// the picture its first local src names; a picture (.jpg, .jpeg, .png, .gif,
// .bmp, .webp) anywhere becomes the picked picture (in sequence mode, where
// the preview finds the slices); a links file (.txt) fills
// the link box when dropped on it. Each drop takes the first of its files
// that is one of these. Drags of text, and of links that are not local
// files, stay with the boxes' own handling.

#include <functional>

#include "text/text.h"

class QPlainTextEdit;
class QWidget;

namespace kelvane {

struct FileDropHooks {
    QPlainTextEdit* code_box = nullptr;
    QPlainTextEdit* link_box = nullptr;
    // While true every file drop is refused.
    std::function<bool()> busy;
    std::function<bool()> smart_mode;
    std::function<bool()> has_picture;
    // Takes the path as if it were chosen with "选择图片路径" (no message);
    // in sequence mode it only tells where the slices lie.
    std::function<void(const Text& path)> pick_picture;
    // Pane 1's message for the picture just picked.
    std::function<Text()> picture_message;
    // A page was read into the code box from `path`.
    std::function<void(const Text& path)> page_loaded;
    // Pane 1's message and its tooltip.
    std::function<void(const Text& message, const Text& details)> show_message;
};

// Reads a page into the code box as if it were dropped on the window.
using PageLoader = std::function<void(const Text& path)>;

// Makes `window` and its boxes take file drops; the handler is a child of
// `window`. Gives the handler's page loader, for pages picked otherwise.
PageLoader accept_file_drops(QWidget& window, FileDropHooks hooks);

// True for a file that a drop reads as a page (.html, .htm).
bool is_page_file(const Text& path);

}  // namespace kelvane
