#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt_text.h"

namespace kelvane {

bool set_clipboard_text(const Text& text) {
    if (qGuiApp == nullptr) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    const QString unicode = to_qstring(text);
    clipboard->setText(unicode, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == unicode;
}

Text clipboard_text() {
    if (qGuiApp == nullptr) return Text();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return Text();
    return from_qstring(clipboard->text(QClipboard::Clipboard));
}

}  // namespace kelvane
