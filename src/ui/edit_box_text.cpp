#include "ui/edit_box_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/qt_text.h"

namespace kelvane {

Text edit_box_text(const QPlainTextEdit& box) {
    // The raw text keeps non-breaking spaces, which toPlainText() turns into blanks;
    // blocks are separated by U+2029, and Shift+Enter puts U+2028 inside a block.
    QString raw = box.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return from_qstring(raw);
}

void set_edit_box_text(QPlainTextEdit& box, const Text& text) {
    QString plain = to_qstring(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setPlainText(plain);
}

}  // namespace kelvane
