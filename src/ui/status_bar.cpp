#include "ui/status_bar.h"

#include <functional>
#include <utility>

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "platform/qt_text.h"

namespace kelvane {
namespace {

// A pane that draws its text cut short to the width it shows inside its parent.
class PaneLabel final : public QLabel {
public:
    PaneLabel(QWidget* parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {}

    QString shown_text() const {
        const int width = text_rect().width();
        return fontMetrics().elidedText(text(), Qt::ElideRight, width > 0 ? width : 0);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) clicked_();
    }
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);  // the frame only
        QPainter painter(this);
        style()->drawItemText(&painter, text_rect(), static_cast<int>(alignment()), palette(), isEnabled(),
                              shown_text(), foregroundRole());
    }

private:
    // The contents rectangle less the indent, cut at the parent's right edge.
    QRect text_rect() const {
        QRect rect = contentsRect().adjusted(indent() > 0 ? indent() : 0, 0, 0, 0);
        if (const QWidget* parent = parentWidget()) {
            const int visible_right = parent->width() - x() - frameWidth() - 1;
            if (rect.right() > visible_right) rect.setRight(visible_right);
        }
        return rect;
    }

    std::function<void()> clicked_;
};

}  // namespace

StatusBar::StatusBar(int height, std::initializer_list<int> pane_widths, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(height);
    int left = 0;
    for (const int width : pane_widths) {
        const int index = static_cast<int>(panes_.size());
        auto* label = new PaneLabel(this, [this, index] { emit pane_clicked(index); });
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(2);
        label->setGeometry(left, 0, width, height);
        left += width;
        panes_.push_back(label);
    }
}

std::int32_t StatusBar::pane_count() const { return static_cast<std::int32_t>(panes_.size()); }

void StatusBar::set_text(std::int32_t pane, const Text& text) {
    if (pane < 0 || pane >= pane_count()) return;
    panes_[static_cast<std::size_t>(pane)]->setText(to_qstring(text));
}

void StatusBar::set_tool_tip(std::int32_t pane, const Text& text) {
    if (pane < 0 || pane >= pane_count()) return;
    QString tip = to_qstring(text);
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    panes_[static_cast<std::size_t>(pane)]->setToolTip(tip);
}

Text StatusBar::text(std::int32_t pane) const {
    if (pane < 0 || pane >= pane_count()) return Text();
    return from_qstring(panes_[static_cast<std::size_t>(pane)]->text());
}

QString StatusBar::shown_text(std::int32_t pane) const {
    if (pane < 0 || pane >= pane_count()) return QString();
    return static_cast<const PaneLabel*>(panes_[static_cast<std::size_t>(pane)])->shown_text();
}

const QLabel* StatusBar::pane(std::int32_t pane) const {
    if (pane < 0 || pane >= pane_count()) return nullptr;
    return panes_[static_cast<std::size_t>(pane)];
}

void StatusBar::set_clickable(std::int32_t pane, bool clickable) {
    if (pane < 0 || pane >= pane_count()) return;
    QLabel* label = panes_[static_cast<std::size_t>(pane)];
    if (clickable) {
        label->setCursor(Qt::PointingHandCursor);
    } else {
        label->unsetCursor();
    }
}

}  // namespace kelvane
