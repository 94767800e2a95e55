#include "ui/status_bar.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include "platform/qt_text.h"

namespace kelvane {
namespace {

// How long a tooltip stays while the pointer rests on its pane.
constexpr int kToolTipMilliseconds = 15000;

// A pane that draws its text cut short to the width it shows inside its parent.
class PaneLabel final : public QLabel {
public:
    PaneLabel(QWidget* parent, std::function<void()> clicked, std::function<void(bool)> tip)
        : QLabel(parent), clicked_(std::move(clicked)), tip_(std::move(tip)) {}

    QString shown_text() const {
        const int width = text_rect().width();
        return fontMetrics().elidedText(text(), Qt::ElideRight, width > 0 ? width : 0);
    }

protected:
    // The bar shows the tooltip itself; the pointer leaving or a press hides it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            tip_(true);
            return true;
        }
        if (event->type() == QEvent::Leave) tip_(false);
        return QLabel::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        tip_(false);
        event->setAccepted(event->button() == Qt::LeftButton);
    }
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
    std::function<void(bool shown)> tip_;
};

}  // namespace

StatusBar::StatusBar(int height, std::initializer_list<int> pane_widths, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(height);
    int left = 0;
    for (const int width : pane_widths) {
        const int index = static_cast<int>(panes_.size());
        auto* label = new PaneLabel(
            this, [this, index] { emit pane_clicked(index); },
            [this, index](bool shown) {
                if (shown) {
                    show_tool_tip(index);
                } else {
                    tip_->hide();
                }
            });
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(2);
        label->setGeometry(left, 0, width, height);
        left += width;
        panes_.push_back(label);
    }
    // A window of its own that never takes the mouse or the focus: a click on
    // it goes to what lies under it.
    tip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                Qt::WindowDoesNotAcceptFocus);
    tip_->setObjectName(QStringLiteral("statusBarToolTip"));
    tip_->setAttribute(Qt::WA_ShowWithoutActivating);
    tip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip_->setTextFormat(Qt::PlainText);
    tip_->setForegroundRole(QPalette::ToolTipText);
    tip_->setBackgroundRole(QPalette::ToolTipBase);
    tip_->setPalette(QToolTip::palette());
    tip_->setFont(QToolTip::font());
    tip_->setAutoFillBackground(true);
    tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip_->setMargin(4);
    tip_timer_ = new QTimer(this);
    tip_timer_->setSingleShot(true);
    tip_timer_->setInterval(kToolTipMilliseconds);
    connect(tip_timer_, &QTimer::timeout, tip_, &QWidget::hide);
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
    tip_->hide();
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

void StatusBar::show_tool_tip(std::int32_t pane) {
    if (pane < 0 || pane >= pane_count() || panes_[static_cast<std::size_t>(pane)]->toolTip().isEmpty()) {
        tip_->hide();
        return;
    }
    const QLabel* label = panes_[static_cast<std::size_t>(pane)];
    const QFontMetrics metrics(tip_->font());
    const int widest = std::max(width() - 2 * (tip_->margin() + tip_->frameWidth()) - 8, 100);
    QStringList lines = label->toolTip().split(u'\n');
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, widest);
    tip_->setText(lines.join(u'\n'));
    tip_->adjustSize();
    // Above the bar from its left edge, on the screen: never over the pane that takes the clicks.
    QPoint at = mapToGlobal(QPoint(0, 0)) - QPoint(0, tip_->height() + 2);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - tip_->width())));
        at.setY(std::max(at.y(), room.top()));
    }
    tip_->move(at);
    tip_->show();
    tip_->raise();
    tip_timer_->start();
}

const QWidget& StatusBar::tool_tip_window() const { return *tip_; }

QString StatusBar::shown_tool_tip() const { return tip_->isVisible() ? tip_->text() : QString(); }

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
