#include "ui/check_page_file.h"

#include <map>
#include <optional>
#include <string>

#include <QFileInfo>

#include "engine/check_page.h"
#include "engine/publish_section.h"
#include "platform/file_url.h"
#include "platform/picture_header_reader.h"
#include "platform/qt_text.h"
#include "ui/page_files.h"
#include "ui/preview_page.h"

namespace kelvane {
namespace {

// Finds each picture's local slice, with what its header says, once per
// picture however often the page asks; counts what it looked for and what
// it did not find.
class SliceFinder {
public:
    SliceFinder(const PageView& where, const PageView& now) : where_(where), now_(now) {}

    std::optional<LocalSlice> operator()(const PictureAccount& picture) {
        const std::string key = picture.src.bytes() + '\n' + picture.local_path.bytes();
        if (const auto known = found_.find(key); known != found_.end()) return known->second;
        std::optional<LocalSlice> slice = find(picture);
        ++looked_for_;
        if (!slice) ++not_found_;
        found_.emplace(key, slice);
        return slice;
    }

    std::size_t looked_for() const { return looked_for_; }
    std::size_t not_found() const { return not_found_; }

private:
    std::optional<LocalSlice> find(const PictureAccount& picture) const {
        std::optional<Text> file;
        if (!picture.local_path.empty() && QFileInfo(to_qstring(picture.local_path)).isFile()) {
            file = picture.local_path;
        } else {
            file = local_picture_file(picture.src, where_);
            if (!file && (now_.picked_picture != where_.picked_picture || now_.page_folder != where_.page_folder)) {
                file = local_picture_file(picture.src, now_);
            }
        }
        if (!file) return std::nullopt;
        return LocalSlice{.path = system_path(*file), .url = file_url(*file), .header = read_picture_header(*file)};
    }

    const PageView& where_;
    const PageView& now_;
    std::map<std::string, std::optional<LocalSlice>> found_;
    std::size_t looked_for_ = 0;
    std::size_t not_found_ = 0;
};

}  // namespace

CheckPageFile check_page_file(const ReplaceResult& result, Mode mode, const PageView& where, const PageView& now) {
    SliceFinder finder(where, now);
    CheckPageFile page;
    page.bytes = Bytes(check_page(result, mode, [&finder](const PictureAccount& picture) { return finder(picture); }));
    page.local_slices = finder.looked_for();
    page.not_found = finder.not_found();
    return page;
}

Text publish_tooltip_line(const ReplaceResult& result, const PageView& where, const PageView& now) {
    SliceFinder finder(where, now);
    const LocalSliceFinder find_slice = [&finder](const PictureAccount& picture) { return finder(picture); };
    const std::optional<PublishCheck> check = check_publish(result, slice_facts(result, find_slice));
    return check ? publish_check_line(*check) : Text();
}

}  // namespace kelvane
