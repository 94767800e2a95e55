#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/distinct_pictures.h"
#include "engine/link_cleaning.h"
#include "engine/links_in_code.h"
#include "engine/local_names.h"
#include "engine/slice_code.h"
#include "engine/smart_mode.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

std::optional<LocalPictures> measure_local_pictures(const Text& code, const Text& picture_path,
                                                    const std::function<std::int64_t(const Text&)>& size_of,
                                                    const RunHooks& hooks) {
    LocalPictures local;
    local.code = code;
    std::vector<PictureRef> refs = find_all_picture_refs(code);
    local.links_in_code = links_in_code(refs);
    for (PictureRef& ref : refs) {
        if (is_local_target(ref.target)) local.tags.push_back(std::move(ref));
    }

    std::vector<std::size_t> picture_of_tag;
    const std::vector<PictureAccount> pictures = distinct_pictures(local.tags, picture_of_tag);
    std::vector<Text> targets(pictures.size());
    for (std::size_t t = local.tags.size(); t-- > 0;) targets[picture_of_tag[t]] = local.tags[t].target;
    const std::optional<std::vector<LocalFile>> files =
        find_src_files(targets, PageView{.picked_picture = picture_path, .page_folder = Text()}, size_of, hooks);
    if (!files) return std::nullopt;

    // Srcs that name one file (images/a.jpg, ./images/a.jpg?v=2) are one picture.
    std::map<std::string, std::size_t> picture_of_file;
    std::vector<std::size_t> merged(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const LocalFile& file = (*files)[i];
        if (file.size > 0) {
            const auto [it, added] = picture_of_file.try_emplace(file.path.bytes(), local.pictures.size());
            if (!added) {
                local.pictures[it->second].occurrences += pictures[i].occurrences;
                merged[i] = it->second;
                continue;
            }
        }
        merged[i] = local.pictures.size();
        local.pictures.push_back(pictures[i]);
        local.pictures.back().local_path = file.path;
        local.pictures.back().file_by_number = file.by_number;
        local.sizes.push_back(file.size);
    }
    for (const std::size_t picture : picture_of_tag) local.picture_of_tag.push_back(merged[picture]);
    return local;
}

}  // namespace

std::optional<LocalPictures> find_local_pictures(const Text& code, const Text& picture_path, PictureProbe& probe,
                                                 const RunHooks& hooks) {
    return measure_local_pictures(
        code, picture_path, [&](const Text& path) { return probe.local_size(path); }, hooks);
}

PickedPictureCheck check_picked_picture(const Text& code, const Text& picture_path,
                                        const std::function<std::int64_t(const Text&)>& size_of) {
    PickedPictureCheck check;
    const std::optional<LocalPictures> local = measure_local_pictures(code, picture_path, size_of, {});
    if (!local) return check;
    check.total = local->pictures.size();
    for (std::size_t i = 0; i < local->pictures.size(); ++i) {
        if (local->pictures[i].file_by_number) {
            ++check.by_number;
        } else if (local->sizes[i] > 0) {
            ++check.own;
        }
    }
    return check;
}

bool LocalPictures::any_found() const {
    return std::any_of(sizes.begin(), sizes.end(), [](std::int64_t size) { return size > 0; });
}

TextArray link_lines(const Text& links) {
    TextArray lines;
    for (Text& line : clean_link_lines(split_text(links, Text(kLineBreak), std::nullopt))) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kelvane
