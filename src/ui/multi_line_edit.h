#pragma once
// A multi-line edit box of the main window: wraps at its width, always shows
// its vertical scroll bar and never a horizontal one; Enter starts a new line.
// A tab is four spaces wide, as in code editors.

#include <functional>

#include <QPlainTextEdit>

namespace kelvane {

class MultiLineEdit : public QPlainTextEdit {
public:
    explicit MultiLineEdit(QWidget* parent = nullptr);

    // Runs after the box's own handling of a left-button double-click.
    void on_double_click(std::function<void()> handler) { double_click_ = std::move(handler); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void update_tab_width();

    std::function<void()> double_click_;
};

}  // namespace kelvane
