#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/qt_text.h"
#include "text/encoding.h"

namespace kelvane {

Bytes read_file(const Text& path) {
    if (path.empty()) return Bytes();
    QFile file(to_qstring(path));
    // Opening a folder fails on every system, so a folder reads as empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Bytes();
    const qint64 size = file.size();
    if (size <= 0) return Bytes();

    std::string content(static_cast<std::size_t>(size), '\0');
    qint64 filled = 0;
    while (filled < size) {
        const qint64 got = file.read(content.data() + filled, size - filled);
        if (got < 0) return Bytes();
        if (got == 0) break;  // the file shrank since it was opened: keep what came
        filled += got;
    }
    content.resize(static_cast<std::size_t>(filled));
    return Bytes(std::move(content));
}

std::int64_t file_size(const Text& path) {
    if (path.empty()) return 0;
    QFile file(to_qstring(path));
    // Opened, not read: an unreadable file or a folder measures 0.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 0;
    return std::max<qint64>(file.size(), 0);
}

bool write_file(const Text& path, const Bytes& data) {
    if (path.empty()) return false;
    QFile file(to_qstring(path));
    // QFile creates no missing parent folder, so a bad folder fails here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;

    const std::string& bytes = data.data();
    const auto total = static_cast<qint64>(bytes.size());
    qint64 written = 0;
    while (written < total) {
        const qint64 put = file.write(bytes.data() + written, total - written);
        if (put <= 0) return false;
        written += put;
    }
    file.close();
    return file.error() == QFileDevice::NoError;  // a late write error shows on close
}

Text run_directory() {
    if (QCoreApplication::instance() == nullptr) return Text();
    QString folder = QCoreApplication::applicationDirPath();
    // Only a root folder ("/", "C:/") ends in a separator.
    if (folder.endsWith(u'/')) folder.chop(1);
    return from_qstring(folder);
}

Text user_cache_directory() {
#ifdef Q_OS_WIN
    // Windows has no XDG variables: Qt asks the shell for the user's local
    // application data folder, the one %LOCALAPPDATA% names.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty()) return Text();
    return from_qstring(local + QStringLiteral("/Kelvane"));
#else
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home != nullptr && cache_home[0] == '/') {
        return text_from_utf8(std::string(cache_home) + "/kelvane");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return text_from_utf8(std::string(home) + "/.cache/kelvane");
    return Text();
#endif
}

bool make_directories(const Text& path) {
    if (path.empty()) return false;
    const QString folder = to_qstring(path);
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

}  // namespace kelvane
