#include "ui/page_files.h"

#include <QDir>
#include <QFileInfo>

#include "platform/files.h"
#include "platform/qt_text.h"
#include "text/text_ops.h"

namespace kelvane {

WrittenPage write_page(const PageFolders& folders, std::string_view name, const Bytes& page) {
    // "/" is the separator of Qt's paths on every system; the folders have no trailing one.
    const Text file_name = concat_text({"/", Text(name)});
    WrittenPage result;
    if (!folders.own.empty()) {
        result.path = concat_text({folders.own, file_name});
        if (write_file(result.path, page)) {
            result.written = true;
            return result;
        }
    }
    // The program's folder is read-only once installed, or a system folder: use the user's cache.
    if (make_directories(folders.fallback)) {
        const Text fallback = concat_text({folders.fallback, file_name});
        if (write_file(fallback, page)) return WrittenPage{.written = true, .path = fallback};
    }
    return result;
}

Text system_path(const Text& path) {
    if (path.empty()) return path;
    return from_qstring(QDir::toNativeSeparators(QFileInfo(to_qstring(path)).absoluteFilePath()));
}

}  // namespace kelvane
