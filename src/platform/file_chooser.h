#pragma once
// The file dialog: a file-open chooser that remembers the path of the last OK.

#include <functional>
#include <optional>
#include <utility>

#include "text/text.h"

class QWidget;

namespace kelvane {

// Lets the user pick one existing file, starting from `current` (a full path,
// or empty). Gives the chosen full path, or nothing on Cancel.
using FilePicker = std::function<std::optional<Text>(const Text& current)>;

class FileChooser {
public:
    explicit FileChooser(FilePicker picker) : picker_(std::move(picker)) {}

    // Runs the picker on the current file name. On OK (a non-empty path) the
    // file name becomes the chosen path and the result is true; on Cancel, or
    // without a picker, the file name stays as it was and the result is false.
    bool choose_file();

    // The full path chosen at the last OK; empty before the first.
    const Text& file_name() const { return file_name_; }
    // Takes `path` as if chosen with OK (a picture dropped on the window).
    void set_file_name(Text path) { file_name_ = std::move(path); }

private:
    FilePicker picker_;
    Text file_name_;
};

// A modal file-open dialog over `parent`: the desktop's default title, every
// file listed (no filter), only existing files accepted, opening on `current`.
std::optional<Text> open_file_dialog(QWidget* parent, const Text& current);

}  // namespace kelvane
