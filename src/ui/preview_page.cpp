#include "ui/preview_page.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "platform/files.h"
#include "platform/page_file.h"
#include "platform/qt_text.h"
#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

constexpr std::string_view kByteOrderMark = "\x84\x31\x95\x33";  // U+FEFF in GB18030

// The file a local src names, or nothing when it is not found.
std::optional<Text> local_file(const Text& src, const PreviewPictures& pictures) {
    if (is_url(src.bytes())) return std::nullopt;
    if (!pictures.picked_picture.empty()) {
        for (const Text& candidate : LocalNames(pictures.picked_picture).candidates(src)) {
            if (is_file(candidate)) return candidate;
        }
    }
    const Text relative = src_file(src);
    if (!pictures.page_folder.empty() && !relative.empty()) {
        QString name = to_qstring(relative);
        name.replace(u'\\', u'/');
        const Text path = from_qstring(QDir(to_qstring(pictures.page_folder)).filePath(name));
        if (is_file(path)) return path;
    }
    return std::nullopt;
}

Text file_url(const Text& path) {
    QByteArray url = QUrl::fromLocalFile(QFileInfo(to_qstring(path)).absoluteFilePath()).toEncoded();
    // The URL goes into an attribute, quoted with " or ': a quote or an "&"
    // of the file name would end the value or start a character reference.
    url.replace('&', "%26").replace('\'', "%27");
    return Text(std::string_view(url.constData(), static_cast<std::size_t>(url.size())));
}

Text with_file_urls(const Text& code, const PreviewPictures& pictures) {
    if (pictures.picked_picture.empty() && pictures.page_folder.empty()) return code;
    const std::vector<PictureRef> srcs = find_picture_refs(code);
    std::map<std::string, std::optional<Text>> found;  // by src, each looked for once
    std::vector<std::optional<Text>> values;
    values.reserve(srcs.size());
    bool any = false;
    for (const PictureRef& src : srcs) {
        auto [it, added] = found.try_emplace(src.value.bytes());
        if (added) {
            if (const std::optional<Text> file = local_file(src.value, pictures)) it->second = file_url(*file);
        }
        values.push_back(it->second);
        any = any || it->second.has_value();
    }
    return any ? replace_picture_refs(code, srcs, values) : code;
}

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

std::string preview_charset(const Text& code) {
    if (code.bytes().starts_with(kByteOrderMark)) return "UTF-8";
    const std::string label = meta_charset(code.bytes());
    static constexpr std::array<std::string_view, 10> kGbFamily = {
        "gb2312", "gbk", "x-gbk", "gb_2312", "gb_2312-80", "chinese", "csgb2312", "csiso58gb231280", "iso-ir-58",
        "gb18030"};
    if (label.empty() || std::find(kGbFamily.begin(), kGbFamily.end(), label) != kGbFamily.end()) return "GB18030";
    static constexpr std::array<std::string_view, 6> kUtf8 = {
        "utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"};
    // A browser reads a page that names UTF-16 in ASCII bytes as UTF-8.
    if (label.starts_with("utf-16") || std::find(kUtf8.begin(), kUtf8.end(), label) != kUtf8.end()) return "UTF-8";
    return QStringEncoder(label.c_str()).isValid() ? label : "GB18030";
}

Bytes preview_page(const Text& code, const PreviewPictures& pictures) {
    const Text page = with_file_urls(code, pictures);
    const std::string charset = preview_charset(code);
    if (charset == "GB18030") return to_bytes(page);
    if (charset == "UTF-8") return Bytes(text_to_utf8(page));
    QStringEncoder encoder(charset.c_str());
    const QByteArray bytes = encoder.encode(to_qstring(page));
    return Bytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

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
