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

FileContent read_file_within(const Text& path, std::int64_t limit) {
    FileContent result;
    if (path.empty()) return result;
    const QString name = to_qstring(path);
    if (!QFileInfo(name).isFile()) return result;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return result;
    if (file.size() > limit) {
        result.status = FileContent::Status::too_large;
        return result;
    }
    // Read to the end, not to the size measured: one byte past the limit
    // tells a file that grew since.
    std::string content(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)) + 1, '\0');
    qint64 filled = 0;
    while (true) {
        if (filled == static_cast<qint64>(content.size())) content.resize(content.size() * 2);
        const qint64 room = static_cast<qint64>(content.size()) - filled;
        const qint64 wanted = limit - filled < room ? limit - filled + 1 : room;
        const qint64 got = file.read(content.data() + filled, wanted);
        if (got < 0) return result;
        if (got == 0) break;
        filled += got;
        if (filled > limit) {
            result.status = FileContent::Status::too_large;
            return result;
        }
    }
    content.resize(static_cast<std::size_t>(filled));
    result.status = FileContent::Status::read;
    result.bytes = Bytes(std::move(content));
    return result;
}

Bytes read_file_start(const Text& path, std::int64_t count) {
    if (path.empty() || count <= 0) return {};
    const QString name = to_qstring(path);
    const QFileInfo info(name);
    if (!info.isFile()) return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
    const qint64 most = std::min<qint64>(count, info.size());
    std::string content(static_cast<std::size_t>(most), '\0');
    qint64 filled = 0;
    while (filled < most) {
        const qint64 got = file.read(content.data() + filled, most - filled);
        if (got < 0) return {};
        if (got == 0) break;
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

bool is_file(const Text& path) { return !path.empty() && QFileInfo(to_qstring(path)).isFile(); }

bool is_folder(const Text& path) { return !path.empty() && QFileInfo(to_qstring(path)).isDir(); }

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

Text path_beside(const Text& file, const Text& relative) {
    const QString folder = QFileInfo(to_qstring(file)).path();
    return from_qstring(QDir::cleanPath(QDir(folder).filePath(QDir::fromNativeSeparators(to_qstring(relative)))));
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
