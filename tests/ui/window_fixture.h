#pragma once
// A shown main window with scripted services: picture sizes from tables, a
// file chooser that answers from a script, a scratch preview folder and an
// opener that only records. Widgets are found by their object names.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QString>
#include <gtest/gtest.h>

#include "engine/picture_sizes.h"
#include "platform/scratch_folder.h"
#include "platform/status_bar.h"
#include "text/encoding.h"
#include "ui/main_window.h"

namespace kelvane::testing {

// Sizes by the bytes of the path or link; 0 for anything not listed.
class TablePictureSizes final : public PictureSizes {
public:
    std::map<std::string, std::int64_t> local;
    std::map<std::string, std::int64_t> links;

    std::int64_t local_size(const Text& path) override { return find(local, path); }
    std::int64_t link_size(const Text& link) override { return find(links, link); }

private:
    static std::int64_t find(const std::map<std::string, std::int64_t>& map, const Text& key) {
        const auto it = map.find(key.bytes());
        return it == map.end() ? 0 : it->second;
    }
};

inline QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : WindowTest(sizes_) {}
    // A window that measures with `picture_sizes` in place of sizes_; it must
    // outlive the window.
    explicit WindowTest(PictureSizes& picture_sizes) : window_(services(picture_sizes)) { window_.show(); }

    // The next answers of the file chooser, in order; an empty script answers Cancel.
    void script_chooser(std::initializer_list<std::optional<Text>> answers) {
        chooser_answers_.insert(chooser_answers_.end(), answers);
    }

    template <typename Widget>
    Widget* find(const char* utf8_name) {
        Widget* widget = window_.findChild<Widget*>(qs(utf8_name));
        EXPECT_NE(widget, nullptr) << utf8_name;
        return widget;
    }

    void click(const char* utf8_name) {
        if (auto* button = find<QAbstractButton>(utf8_name)) button->click();
    }

    void double_click(QPlainTextEdit* box) {
        const QPoint centre = box->viewport()->rect().center();
        QMouseEvent event(QEvent::MouseButtonDblClick, centre, box->viewport()->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &event);
    }

    void press_key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
    }

    // What a user sees in a multi-line box: line breaks as "\n".
    QString shown(const char* utf8_box_name) {
        auto* box = find<QPlainTextEdit>(utf8_box_name);
        return box ? box->toPlainText() : QString();
    }
    // Pastes as a user would: the box's own text is replaced.
    void paste(const char* utf8_box_name, const QString& content) {
        if (auto* box = find<QPlainTextEdit>(utf8_box_name)) box->setPlainText(content);
    }

    QString pane(int index) {
        auto* bar = find<StatusBar>("状态条1");
        return bar && bar->pane(index) ? bar->pane(index)->text() : QString();
    }
    QString path_box() {
        auto* box = find<QLineEdit>("编辑框_路径");
        return box ? box->text() : QString();
    }
    bool enabled(const char* utf8_name) {
        auto* widget = find<QWidget>(utf8_name);
        return widget && widget->isEnabled();
    }
    bool checked(const char* utf8_name) {
        auto* button = find<QAbstractButton>(utf8_name);
        return button && button->isChecked();
    }

    ScratchFolder preview_folder_;
    TablePictureSizes sizes_;
    std::deque<std::optional<Text>> chooser_answers_;
    std::vector<Text> chooser_shown_;  // the file name each run of the chooser opened on
    std::vector<Text> opened_;         // every target handed to the opener
    MainWindow window_;

private:
    WindowServices services(PictureSizes& picture_sizes) {
        return WindowServices{
            .picture_sizes = picture_sizes,
            .choose_file =
                [this](const Text& current) {
                    chooser_shown_.push_back(current);
                    if (chooser_answers_.empty()) return std::optional<Text>();
                    std::optional<Text> answer = chooser_answers_.front();
                    chooser_answers_.pop_front();
                    return answer;
                },
            .preview_folder = text_from_utf8(preview_folder_.path().string()),
            .open_file = [this](const Text& target) { opened_.push_back(target); },
        };
    }
};

}  // namespace kelvane::testing
