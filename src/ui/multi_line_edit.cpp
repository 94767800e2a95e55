#include "ui/multi_line_edit.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

namespace kelvane {
namespace {

// Below this the Chinese of the instructions is hard to read.
constexpr int kSmallestInstructionPixels = 10;
// The instructions' lines are at most this many pixel sizes apart: a font
// that brings its Chinese from a fallback font (Windows without the Chinese
// UI fonts, wine) would space them half as wide again as they need.
constexpr qreal kMostLinePitch = 1.35;

// Lays `text` out in `font` at `width`, as the box draws its instructions:
// paragraphs at "\n", lines wrapped as Qt::TextWordWrap wraps them, each line
// taking its own height, or kMostLinePitch pixel sizes when that is less.
// Draws it at `origin` when a painter is given; gives the height it takes on `device`.
qreal lay_out_instructions(const QString& text, const QFont& font, qreal width, QPaintDevice* device,
                           QPainter* painter = nullptr, QPointF origin = {}) {
    const qreal most_pitch = kMostLinePitch * QFontInfo(font).pixelSize();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const qreal pitch = std::min(line.height(), most_pitch);
            // The baseline keeps its share of the line's height.
            line.setPosition(QPointF(0, y + pitch * line.ascent() / line.height() - line.ascent()));
            y += pitch;
        }
        layout.endLayout();
        if (painter != nullptr) layout.draw(painter, origin);
    }
    return y;
}

}  // namespace

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long words such as links break anywhere rather than run past the edge.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A plain one-pixel frame, filled rather than stroked, in the grey of the
    // group boxes' frames: it stays whole at any display scale (at 150 % the
    // style's stroked frame lost its sides).
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Mid));
    // The box draws its instructions itself (paintEvent): Qt's own drawing of
    // the placeholder is made invisible.
    instructions_colour_ = colours.color(QPalette::PlaceholderText);
    colours.setColor(QPalette::PlaceholderText, Qt::transparent);
    setPalette(colours);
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

void MultiLineEdit::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    const QTextLayout* typing = document()->firstBlock().layout();
    const bool composing = typing != nullptr && !typing->preeditAreaText().isEmpty();
    if (placeholderText().isEmpty() || !document()->isEmpty() || composing) return;
    QPainter painter(viewport());
    painter.setPen(instructions_colour_);
    const qreal margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, 0, 0);
    painter.setClipRect(area);
    lay_out_instructions(placeholderText(), viewport()->font(), area.width(), viewport(), &painter, area.topLeft());
}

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

// The instructions are drawn (paintEvent) in the viewport's font from the
// document margin to the viewport's bottom: the viewport takes the largest
// font, up to the box's own, in which the whole text fits there, measured by
// the very layout that draws it.
void MultiLineEdit::fit_instructions() {
    QFont fitted = font();
    instructions_fit_ = true;
    const QString text = placeholderText();
    const qreal margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, 0, 0);
    if (!text.isEmpty() && area.width() > 0 && area.height() > 0) {
        const auto fits = [&](const QFont& font) {
            return lay_out_instructions(text, font, area.width(), viewport()) <= area.height();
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
