#pragma once
// The status bar: a row of sunken text panes laid out from the left edge.
// The last pane may run past the bar's right edge. A text too long for the
// visible part of its pane is shown cut short with "…"; the pane keeps it
// whole. A pane's tooltip shows above the bar, its lines no wider than the
// bar, and lets every click through to the window.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QString>
#include <QWidget>

#include "text/text.h"

class QLabel;
class QTimer;

namespace kelvane {

class StatusBar : public QWidget {
    Q_OBJECT

public:
    // A bar of fixed `height` with one pane per width, in pixels, from the left.
    StatusBar(int height, std::initializer_list<int> pane_widths, QWidget* parent = nullptr);

    std::int32_t pane_count() const;
    // Shows `text` in `pane`; a pane out of range changes nothing.
    void set_text(std::int32_t pane, const Text& text);
    // Shown when the pointer rests on the pane; the empty text shows none.
    // Lines are separated by "\r\n".
    void set_tool_tip(std::int32_t pane, const Text& text);
    // The pane's whole text; the empty text for a pane out of range.
    Text text(std::int32_t pane) const;
    // What the pane shows of its text: the whole text, or its start and "…"
    // when the whole does not fit the part of the pane inside the bar.
    QString shown_text(std::int32_t pane) const;

    // The pane's own widget, for layout checks; null out of range. Its text()
    // is the whole text.
    const QLabel* pane(std::int32_t pane) const;
    // Whether the pointer over the pane shows that a click does something.
    void set_clickable(std::int32_t pane, bool clickable);

    // Shows `pane`'s tooltip now, as resting the pointer on it does; hides it
    // when the pane has none.
    void show_tool_tip(std::int32_t pane);
    // The tooltip's window: hidden while no tooltip shows.
    const QWidget& tool_tip_window() const;
    // The tooltip as it shows: each line cut short with "…" in its middle when
    // wider than the bar.
    QString shown_tool_tip() const;

signals:
    // The left mouse button was pressed and released over `pane`.
    void pane_clicked(int pane);

private:
    std::vector<QLabel*> panes_;
    QLabel* tip_ = nullptr;
    QTimer* tip_timer_ = nullptr;
};

}  // namespace kelvane
