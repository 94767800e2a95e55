#include <memory>

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include "platform/concurrent_downloads.h"
#include "platform/system_picture_probe.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/window_theme.h"

int main(int argc, char** argv) {
    // Before any thread starts: the runs download on threads of their own.
    const kelvane::DownloadsSetUp downloads;
    QApplication app(argc, argv);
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
