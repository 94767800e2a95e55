#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/qt_text.h"

namespace kelvane {

bool shell_open(const Text& target) {
    if (target.empty()) return false;
    const QString name = to_qstring(target);
    // A local path is never parsed as a URL, so '#' or '%' in a file name stay literal.
    const QUrl url = name.contains(QStringLiteral("://"))
                         ? QUrl(name, QUrl::StrictMode)
                         : QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace kelvane
