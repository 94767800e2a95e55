#include "platform/status_bar.h"

#include <QLabel>

#include "platform/qt_text.h"

namespace kelvane {

StatusBar::StatusBar(int height, std::initializer_list<int> pane_widths, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(height);
    int left = 0;
    for (const int width : pane_widths) {
        auto* label = new QLabel(this);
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

const QLabel* StatusBar::pane(std::int32_t pane) const {
    if (pane < 0 || pane >= pane_count()) return nullptr;
    return panes_[static_cast<std::size_t>(pane)];
}

}  // namespace kelvane
