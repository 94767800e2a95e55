#include "platform/file_url.h"

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>

#include "platform/qt_text.h"

namespace kelvane {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool keeps(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string percent_encoded(const QByteArray& utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8) {
        if (keeps(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string file_url(const Text& path) {
    if (path.empty()) return std::string();
    const QUrl url = QUrl::fromLocalFile(QFileInfo(to_qstring(path)).absoluteFilePath());
    std::string result = "file://" + url.host(QUrl::FullyEncoded).toStdString();
    QByteArray local = url.path(QUrl::FullyDecoded).toUtf8();
    // A drive letter's colon stays: "/C:/x" is how a file URL names drive C.
    if (local.size() >= 3 && local[0] == '/' && local[2] == ':' && is_ascii_letter(local[1])) {
        result += local.left(3).toStdString();
        local = local.mid(3);
    }
    return result + percent_encoded(local);
}

}  // namespace kelvane
