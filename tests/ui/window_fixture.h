#pragma once
// A shown main window with scripted services: picture sizes from tables, a
// file chooser that answers from a script, a scratch preview folder and an
// opener that only records. Widgets are found by their object names.

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "engine/picture_probe.h"
#include "support/fake_picture_probe.h"
#include "ui/edit_box_text.h"
#include "platform/file_url.h"
#include "platform/qt_text.h"
#include "platform/scratch_folder.h"
#include "ui/status_bar.h"
#include "text/encoding.h"
#include "ui/main_window.h"

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& string, std::ostream* out) { *out << '"' << string.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kelvane::testing {

inline QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The URL the preview writes for a local picture (its rules are file_url's own tests).
inline std::string preview_file_url(const QString& path) { return file_url(from_qstring(path)); }

// Sends a drag-enter and, when that is accepted, a drop, as a drag from a
// file manager does. True when the drop was accepted.
inline bool drop_on(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Drops the local file `path` on `target`.
inline bool drop_file(QWidget* target, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    return drop_on(target, data);
}

// Waits until `window` has no replace run, for at most `limit`; true when it ended.
inline bool wait_for_replace(MainWindow& window, std::chrono::milliseconds limit) {
    if (!window.replace_running()) return true;
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::replace_ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return !window.replace_running();
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : WindowTest(sizes_) {}
    // A window that measures with `picture_probe` in place of sizes_; it must
    // outlive the window.
    explicit WindowTest(PictureProbe& picture_probe) : window_(services(picture_probe)) { window_.show(); }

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

    void set_pane(int index, const Text& text) {
        if (auto* bar = find<StatusBar>("statusBar")) bar->set_text(index, text);
    }
    QString pane(int index) {
        auto* bar = find<StatusBar>("statusBar");
        return bar && bar->pane(index) ? bar->pane(index)->text() : QString();
    }
    // The picked picture, as the window keeps it.
    QString path_box() { return QString::fromUtf8(text_to_utf8(window_.picture_path())); }

    // The exact texts of the two boxes, line breaks as "\r\n".
    Text code_text() { return box_text("codeBox"); }
    Text link_text() { return box_text("linkBox"); }
    void put_code(const Text& code) { put_text("codeBox", code); }
    void put_links(const Text& links) { put_text("linkBox", links); }

    // Presses the replace button and, when that starts a run, waits up to
    // `limit` for the window to show its result. False when the run did not end.
    bool replace_and_wait(std::chrono::milliseconds limit = std::chrono::minutes(15)) {
        click("replaceButton");
        return wait_for_replace(window_, limit);
    }
    bool enabled(const char* utf8_name) {
        auto* widget = find<QWidget>(utf8_name);
        return widget && widget->isEnabled();
    }
    bool checked(const char* utf8_name) {
        auto* button = find<QAbstractButton>(utf8_name);
        return button && button->isChecked();
    }

    Text box_text(const char* name) {
        auto* box = find<QPlainTextEdit>(name);
        return box ? edit_box_text(*box) : Text();
    }
    void put_text(const char* name, const Text& text) {
        if (auto* box = find<QPlainTextEdit>(name)) set_edit_box_text(*box, text);
    }

    ScratchFolder preview_folder_;
    FakePictureProbe sizes_;
    std::deque<std::optional<Text>> chooser_answers_;
    std::vector<Text> chooser_shown_;  // the file name each run of the chooser opened on
    std::vector<Text> opened_;         // every target handed to the opener
    bool open_succeeds_ = true;        // what the opener answers
    std::chrono::steady_clock::time_point now_{};  // the window's clock
    bool clipboard_lost_ = false;  // whether the clipboard goes with the window
    MainWindow window_;

private:
    WindowServices services(PictureProbe& picture_probe) {
        return WindowServices{
            .picture_probe = picture_probe,
            .choose_file =
                [this](const Text& current) {
                    chooser_shown_.push_back(current);
                    if (chooser_answers_.empty()) return std::optional<Text>();
                    std::optional<Text> answer = chooser_answers_.front();
                    chooser_answers_.pop_front();
                    return answer;
                },
            .preview_folder = text_from_utf8(preview_folder_.path().string()),
            .open_file =
                [this](const Text& target) {
                    opened_.push_back(target);
                    return open_succeeds_;
                },
            .now = [this] { return now_; },
            .clipboard_lost_on_exit = [this] { return clipboard_lost_; },
            .note_time = std::chrono::milliseconds(300),
        };
    }
};

}  // namespace kelvane::testing
