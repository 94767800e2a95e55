#include "ui/preview_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QFileInfo>
#include <QStringEncoder>

#include "engine/html_attributes.h"
#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "platform/file_url.h"
#include "platform/files.h"
#include "platform/page_file.h"
#include "platform/qt_text.h"
#include "text/encoding.h"
#include "text/text_ops.h"
#include "ui/window_messages.h"

namespace kelvane {
namespace {

constexpr std::string_view kByteOrderMark = "\x84\x31\x95\x33";  // U+FEFF in GB18030

std::int64_t file_size_if_file(const Text& path) {
    if (path.empty()) return 0;
    const QFileInfo info(to_qstring(path));
    return info.isFile() ? std::max<std::int64_t>(info.size(), 1) : 0;
}

std::vector<std::optional<Text>> local_files(const std::vector<Text>& srcs, const PageView& where) {
    std::vector<std::optional<Text>> files(srcs.size());
    if (where.picked_picture.empty() && where.page_folder.empty()) return files;
    const std::vector<LocalFile> found = *find_src_files(srcs, where, file_size_if_file);
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        if (found[i].size > 0) files[i] = found[i].path;
    }
    return files;
}

// `text` in ASCII: every other character, and those HTML reads, as a character reference.
std::string in_character_references(const Text& text) {
    std::string out;
    for (const char32_t c : to_qstring(text).toUcs4()) {
        if (c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char reference[16];
            std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
            out += reference;
        }
    }
    return out;
}

// A bar along the foot of the window, over the page and outside its layout.
Text foot_note(const Text& note) {
    return Text(
        "\r\n<div style=\"position:fixed;left:0;right:0;bottom:0;z-index:2147483647;margin:0;padding:6px 12px;"
        "background:#fdecea;color:#b3261e;border-top:2px solid #d93025;font:bold 14px/1.5 sans-serif;"
        "text-align:left\">" +
        in_character_references(note) + "</div>\r\n");
}

struct PointedCode {
    Text code;
    std::size_t local_pictures = 0;
    std::size_t not_found = 0;
};

PointedCode with_file_urls(const Text& code, const PageView& where) {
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
    PointedCode pointed{.code = code};
    std::vector<std::optional<Text>> urls = local_files(targets, where);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].empty()) continue;
        ++pointed.local_pictures;
        if (urls[i]) {
            urls[i] = Text(file_url(*urls[i]));
        } else {
            ++pointed.not_found;
        }
    }
    if (pointed.not_found == pointed.local_pictures) return pointed;
    std::vector<std::optional<Text>> values;
    values.reserve(refs.size());
    for (const std::size_t target : target_of_ref) values.push_back(urls[target]);
    pointed.code = replace_picture_refs(code, refs, values);
    return pointed;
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

PreviewPage preview_page(const Text& code, const PageView& where) {
    PointedCode pointed = with_file_urls(code, where);
    if (pointed.not_found > 0) {
        pointed.code = concat_text({pointed.code, foot_note(preview_note_not_found(pointed.not_found,
                                                                                   pointed.local_pictures))});
    }
    PreviewPage preview{.bytes = Bytes(), .local_pictures = pointed.local_pictures, .not_found = pointed.not_found};
    const std::string charset = preview_charset(code);
    if (charset == "GB18030") {
        preview.bytes = to_bytes(pointed.code);
    } else if (charset == "UTF-8") {
        preview.bytes = Bytes(text_to_utf8(pointed.code));
    } else {
        QStringEncoder encoder(charset.c_str());
        const QByteArray bytes = encoder.encode(to_qstring(pointed.code));
        preview.bytes = Bytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return preview;
}

std::optional<Text> local_picture_file(const Text& src, const PageView& where) {
    return local_files({decode_character_references(src.bytes())}, where).front();
}

}  // namespace kelvane
