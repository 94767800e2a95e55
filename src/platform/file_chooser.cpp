#include "platform/file_chooser.h"

#include <QFileDialog>

#include "platform/qt_text.h"

namespace kelvane {

bool FileChooser::choose_file() {
    if (!picker_) return false;
    std::optional<Text> chosen = picker_(file_name_);
    if (!chosen || chosen->empty()) return false;
    file_name_ = std::move(*chosen);
    return true;
}

std::optional<Text> open_file_dialog(QWidget* parent, const Text& current) {
    // getOpenFileName accepts existing files only and selects `current` when it names one.
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QString(), to_qstring(current), QString());
    if (chosen.isEmpty()) return std::nullopt;
    return from_qstring(chosen);
}

}  // namespace kelvane
