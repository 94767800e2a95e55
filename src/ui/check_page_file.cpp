#include "ui/check_page_file.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "engine/check_page.h"
#include "platform/file_url.h"
#include "platform/qt_text.h"

namespace kelvane {

Bytes check_page_file(const ReplaceResult& result, Mode mode, const PreviewPictures& pictures) {
    const LocalSliceFinder find_slice = [&pictures](const PictureAccount& picture) -> std::optional<LocalSlice> {
        std::optional<Text> file;
        if (!picture.local_path.empty() && QFileInfo(to_qstring(picture.local_path)).isFile()) {
            file = picture.local_path;
        } else {
            file = local_picture_file(picture.src, pictures);
        }
        if (!file) return std::nullopt;
        // Shown as the system writes paths.
        const QString shown = QDir::toNativeSeparators(QFileInfo(to_qstring(*file)).absoluteFilePath());
        return LocalSlice{.path = from_qstring(shown), .url = file_url(*file)};
    };
    return Bytes(check_page(result, mode, find_slice));
}

}  // namespace kelvane
