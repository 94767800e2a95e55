#include "ui/check_page_file.h"

#include <optional>

#include <QFileInfo>

#include "engine/check_page.h"
#include "platform/file_url.h"
#include "platform/qt_text.h"
#include "ui/page_files.h"
#include "ui/preview_page.h"

namespace kelvane {

CheckPageFile check_page_file(const ReplaceResult& result, Mode mode, const PageView& where, const PageView& now) {
    CheckPageFile page;
    const LocalSliceFinder find_slice = [&](const PictureAccount& picture) -> std::optional<LocalSlice> {
        ++page.local_slices;
        std::optional<Text> file;
        if (!picture.local_path.empty() && QFileInfo(to_qstring(picture.local_path)).isFile()) {
            file = picture.local_path;
        } else {
            file = local_picture_file(picture.src, where);
            if (!file && (now.picked_picture != where.picked_picture || now.page_folder != where.page_folder)) {
                file = local_picture_file(picture.src, now);
            }
        }
        if (!file) {
            ++page.not_found;
            return std::nullopt;
        }
        return LocalSlice{.path = system_path(*file), .url = file_url(*file)};
    };
    page.bytes = Bytes(check_page(result, mode, find_slice));
    return page;
}

}  // namespace kelvane
