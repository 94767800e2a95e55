#include "ui/preview_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>

#include "engine/html_attributes.h"
#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "platform/file_url.h"
#include "platform/files.h"
#include "platform/page_file.h"
#include "platform/qt_text.h"
#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

constexpr std::string_view kByteOrderMark = "\x84\x31\x95\x33";  // U+FEFF in GB18030

std::int64_t file_size_if_file(const Text& path) {
    if (path.empty()) return 0;
    const QFileInfo info(to_qstring(path));
    return info.isFile() ? std::max<std::int64_t>(info.size(), 1) : 0;
}

// The file `target` names relative to the page's folder, or nothing.
std::optional<Text> in_page_folder(const Text& target, const Text& page_folder) {
    const Text relative = src_file(target);
    if (page_folder.empty() || relative.empty()) return std::nullopt;
    QString name = to_qstring(relative);
    name.replace(u'\\', u'/');
    const QString path = QDir(to_qstring(page_folder)).filePath(name);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return from_qstring(path);
}

// The file of each distinct local target, or nothing: its own file beside the
// picked picture, then relative to the page's folder, then the numbered
// guess, as smart mode finds them.
std::vector<std::optional<Text>> local_files(const std::vector<Text>& targets, const PreviewPictures& pictures) {
    std::vector<std::optional<Text>> files(targets.size());
    std::vector<LocalFile> beside_picked(targets.size());
    if (!pictures.picked_picture.empty()) {
        beside_picked = *find_local_files(targets, LocalNames(pictures.picked_picture), file_size_if_file);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const LocalFile& file = beside_picked[i];
        if (file.size > 0 && !file.by_number) {
            files[i] = file.path;
        } else if (std::optional<Text> in_folder = in_page_folder(targets[i], pictures.page_folder)) {
            files[i] = std::move(in_folder);
        } else if (file.size > 0) {
            files[i] = file.path;
        }
    }
    return files;
}

Text with_file_urls(const Text& code, const PreviewPictures& pictures) {
    if (pictures.picked_picture.empty() && pictures.page_folder.empty()) return code;
    const std::vector<PictureRef> refs = find_picture_refs(code);
    std::map<std::string, std::size_t> index;  // by target, each looked for once
    std::vector<Text> targets;
    std::vector<std::size_t> target_of_ref;
    for (const PictureRef& ref : refs) {
        const Text& target = is_local_target(ref.target) ? ref.target : Text();
        const auto [it, added] = index.try_emplace(target.bytes(), targets.size());
        if (added) targets.push_back(target);
        target_of_ref.push_back(it->second);
    }
    std::vector<std::optional<Text>> urls = local_files(targets, pictures);
    for (std::optional<Text>& url : urls) {
        if (url) url = Text(file_url(*url));
    }
    std::vector<std::optional<Text>> values;
    values.reserve(refs.size());
    bool any = false;
    for (const std::size_t target : target_of_ref) {
        values.push_back(urls[target]);
        any = any || urls[target].has_value();
    }
    return any ? replace_picture_refs(code, refs, values) : code;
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

std::optional<Text> local_picture_file(const Text& src, const PreviewPictures& pictures) {
    const Text target = decode_character_references(src.bytes());
    if (!is_local_target(target)) return std::nullopt;
    return local_files({target}, pictures).front();
}

}  // namespace kelvane
