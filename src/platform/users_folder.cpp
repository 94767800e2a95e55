#include "platform/users_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "platform/qt_text.h"

namespace kelvane {
namespace {

bool under(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    const QString clean_folder = QDir::cleanPath(folder);
    const QString clean_path = QDir::cleanPath(path);
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    if (clean_path.compare(clean_folder, kCase) == 0) return true;
    const QString prefix = clean_folder.endsWith(u'/') ? clean_folder : clean_folder + u'/';
    return clean_path.startsWith(prefix, kCase);
}

}  // namespace

bool is_users_own_folder(const Text& folder) {
    if (folder.empty()) return false;
    const QString path = QFileInfo(to_qstring(folder)).absoluteFilePath();
#ifdef Q_OS_WIN
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData", "SystemRoot",
                             "windir"}) {
        const QString system_folder = QDir::fromNativeSeparators(qEnvironmentVariable(name));
        if (under(path, system_folder)) return false;
    }
    return true;
#else
    const QString home = QDir::homePath();
    if (home != u"/" && under(path, home)) return true;
    const uid_t user = ::geteuid();
    return user != 0 && QFileInfo(path).ownerId() == user;
#endif
}

}  // namespace kelvane
