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

    // Shows `text` in grey while the box is empty (its placeholder text, drawn
    // by the box itself), in the box's font or a smaller one, so that it fits whole. Should it not
    // fit even at the smallest readable size, the box's tooltip gives it
    // whole while it shows.
    void set_instructions(const QString& text);
    // The font the instructions are shown in.
    QFont instructions_font() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_tab_width();
    void fit_instructions();
    void update_instructions_tool_tip();

    std::function<void()> double_click_;
    bool instructions_fit_ = true;
    QColor instructions_colour_;
};

}  // namespace kelvane
