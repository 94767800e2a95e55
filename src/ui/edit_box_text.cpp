#include "ui/edit_box_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/qt_text.h"

namespace kelvane {
namespace {

// Replaces each U+0000 and unpaired surrogate of `raw` by U+FFFD; gives how many.
std::size_t mark_unholdable(QString& raw) {
    std::size_t marked = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c.isHighSurrogate() && i + 1 < raw.size() && raw.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.unicode() == 0 || c.isSurrogate()) {
            raw[i] = QChar::ReplacementCharacter;
            ++marked;
        }
    }
    return marked;
}

}  // namespace

BoxText read_edit_box(const QPlainTextEdit& box) {
    // The raw text keeps non-breaking spaces, which toPlainText() turns into blanks;
    // blocks are separated by U+2029, and Shift+Enter puts U+2028 inside a block.
    QString raw = box.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    const std::size_t marked = mark_unholdable(raw);
    return BoxText{.text = from_qstring(raw), .marked = marked};
}

Text edit_box_text(const QPlainTextEdit& box) { return read_edit_box(box).text; }

void set_edit_box_text(QPlainTextEdit& box, const Text& text) {
    QString plain = to_qstring(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setPlainText(plain);
}

}  // namespace kelvane
