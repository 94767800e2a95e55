#include <filesystem>
#include <system_error>

#include <QApplication>

#include "platform/files.h"
#include "platform/measured_picture_sizes.h"
#include "text/encoding.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    // Relative paths resolve against the program's own folder.
    // An executable in the root folder has the empty text as its run directory.
    const std::filesystem::path folder(kelvane::text_to_utf8(kelvane::run_directory()));
    std::error_code ignored;
    std::filesystem::current_path(folder.empty() ? std::filesystem::path("/") : folder, ignored);

    QApplication app(argc, argv);
    kelvane::MeasuredPictureSizes picture_sizes;
    kelvane::MainWindow window(kelvane::WindowServices{.picture_sizes = picture_sizes});
    window.show();
    return app.exec();
}
