#include "ui/check_page_file.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "engine/check_page.h"
#include "engine/publish_section.h"
#include "platform/file_url.h"
#include "platform/picture_header_reader.h"
#include "platform/qt_text.h"

namespace kelvane {

namespace {

// Each local slice with what its header says.
LocalSliceFinder slice_finder(const PreviewPictures& pictures) {
    return [&pictures](const PictureAccount& picture) -> std::optional<LocalSlice> {
        std::optional<Text> file;
        if (!picture.local_path.empty() && QFileInfo(to_qstring(picture.local_path)).isFile()) {
            file = picture.local_path;
        } else {
            file = local_picture_file(picture.src, pictures);
        }
        if (!file) return std::nullopt;
        // Shown as the system writes paths.
        const QString shown = QDir::toNativeSeparators(QFileInfo(to_qstring(*file)).absoluteFilePath());
        return LocalSlice{.path = from_qstring(shown), .url = file_url(*file), .header = read_picture_header(*file)};
    };
}

}  // namespace

Bytes check_page_file(const ReplaceResult& result, Mode mode, const PreviewPictures& pictures) {
    return Bytes(check_page(result, mode, slice_finder(pictures)));
}

Text publish_tooltip_line(const ReplaceResult& result, const PreviewPictures& pictures) {
    const std::optional<PublishCheck> check = check_publish(result, slice_facts(result, slice_finder(pictures)));
    return check ? publish_check_line(*check) : Text();
}

}  // namespace kelvane
