#include <QApplication>
#include <QDir>

#include "platform/measured_picture_sizes.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Relative paths resolve against the program's own folder (Qt's calls take
    // any file name on every system).
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    kelvane::MeasuredPictureSizes picture_sizes;
    kelvane::MainWindow window(kelvane::WindowServices{.picture_sizes = picture_sizes});
    window.show();
    return app.exec();
}
