#include "ui/multi_line_edit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTextDocument>

namespace kelvane {
namespace {

// Below this the Chinese of the instructions is hard to read.
constexpr int kSmallestInstructionPixels = 10;

}  // namespace

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long words such as links break anywhere rather than run past the edge.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    update_tab_width();
    connect(document(), &QTextDocument::contentsChanged, this, [this] { update_instructions_tool_tip(); });
}

void MultiLineEdit::set_instructions(const QString& text) {
    setPlaceholderText(text);
    fit_instructions();
    // The box repaints by itself only when the placeholder appears or goes.
    viewport()->update();
}

QFont MultiLineEdit::instructions_font() const { return viewport()->font(); }

void MultiLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && double_click_) double_click_();
}

void MultiLineEdit::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        update_tab_width();
        fit_instructions();
    }
}

void MultiLineEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit_instructions();
}

void MultiLineEdit::update_tab_width() {
    setTabStopDistance(4 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
}

// The placeholder is painted with the viewport's font, word-wrapped, from
// the document margin to the viewport's bottom: the viewport takes the
// largest font, up to the box's own, in which the whole text fits there.
void MultiLineEdit::fit_instructions() {
    QFont fitted = font();
    instructions_fit_ = true;
    const QString text = placeholderText();
    const qreal margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, 0, 0);
    if (!text.isEmpty() && area.width() > 0 && area.height() > 0) {
        const auto fits = [&](const QFont& font) {
            return QFontMetricsF(font, viewport()).boundingRect(area, Qt::AlignTop | Qt::TextWordWrap, text).height() <=
                   area.height();
        };
        for (int pixels = QFontInfo(font()).pixelSize() - 1; !fits(fitted); --pixels) {
            if (pixels < kSmallestInstructionPixels) {
                fitted = font();
                instructions_fit_ = false;
                break;
            }
            fitted.setPixelSize(pixels);
        }
    }
    viewport()->setFont(fitted);
    update_instructions_tool_tip();
}

void MultiLineEdit::update_instructions_tool_tip() {
    if (placeholderText().isEmpty()) return;
    const bool shown_cut = !instructions_fit_ && document()->isEmpty() && !placeholderText().isEmpty();
    setToolTip(shown_cut ? placeholderText() : QString());
}

}  // namespace kelvane
