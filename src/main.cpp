#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include "platform/concurrent_downloads.h"
#include "platform/system_picture_probe.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/window_theme.h"

namespace {

// Qt's messages while the application starts. When no window system can be
// reached Qt ends the program with a message that tells the user to reinstall;
// the user reads one line that says what is missing instead. Qt's other
// messages of that moment are held back and given out once it has started.
class StartMessages {
public:
    StartMessages() { previous_ = qInstallMessageHandler(&StartMessages::handle); }
    ~StartMessages() {
        qInstallMessageHandler(previous_);
        for (const Held& message : held_) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
            if (previous_ != nullptr) previous_(message.type, context, message.text);
        }
    }
    StartMessages(const StartMessages&) = delete;
    StartMessages& operator=(const StartMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "kelvane: %s\n", no_desktop_line().c_str());
            std::_Exit(1);
        }
        held_.push_back({type, context.category != nullptr ? context.category : "default", text});
    }

    // Which window system was asked for, in the user's terms.
    static std::string no_desktop_line() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        std::string line = "无法打开窗口：";
        if (!platform.isEmpty()) {
            line += "窗口系统 QT_QPA_PLATFORM=" + platform.toStdString() + " 无法使用";
        } else if (display.isEmpty() && wayland.isEmpty()) {
            line += "没有图形桌面（DISPLAY 和 WAYLAND_DISPLAY 都未设置）";
        } else {
            line += "无法连接图形桌面（" +
                    (display.isEmpty() ? "WAYLAND_DISPLAY=" + wayland.toStdString() : "DISPLAY=" + display.toStdString()) +
                    "）";
        }
        return line + "。Kelvane 需要在图形桌面中运行。";
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<Held> held_;
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: the runs download on threads of their own.
    const kelvane::DownloadsSetUp downloads;
    std::optional<StartMessages> start_messages(std::in_place);
    QApplication app(argc, argv);
    start_messages.reset();
    // Relative paths resolve against the program's own folder (Qt's calls take
    // any file name on every system).
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The window speaks Chinese; so do Qt's dialogs and menus.
    const std::unique_ptr<QTranslator> qt_chinese = kelvane::load_qt_translations();
    if (qt_chinese) QCoreApplication::installTranslator(qt_chinese.get());
    kelvane::apply_window_theme();

    kelvane::SystemPictureProbe picture_probe;
    kelvane::MainWindow window(kelvane::WindowServices{.picture_probe = picture_probe});
    window.show();
    return app.exec();
}
