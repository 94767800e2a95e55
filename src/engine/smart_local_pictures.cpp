#include <optional>

#include "engine/distinct_pictures.h"
#include "engine/link_cleaning.h"
#include "engine/local_names.h"
#include "engine/messages.h"
#include "engine/slice_code.h"
#include "engine/smart_mode.h"
#include "text/text_ops.h"

namespace kelvane {

std::optional<LocalPictures> find_local_pictures(const Text& code, const Text& picture_path, PictureProbe& probe,
                                                 const RunHooks& hooks) {
    LocalPictures local;
    local.code = code;
    local.tags = find_picture_refs(code);
    local.pictures = distinct_pictures(local.tags, local.picture_of_tag);

    const LocalNames names(picture_path);
    const auto total = static_cast<std::int64_t>(local.pictures.size());
    for (std::size_t i = 0; i < local.pictures.size(); ++i) {
        hooks.report(message_reading_local_pictures(static_cast<std::int64_t>(i + 1), total));
        if (hooks.cancelled()) return std::nullopt;
        PictureAccount& picture = local.pictures[i];
        std::int64_t size = 0;
        // The picked picture's name with the src's number, then the src's own
        // file name in the picked picture's folder.
        for (const Text& candidate : names.candidates(picture.src)) {
            picture.local_path = candidate;
            size = probe.local_size(candidate);
            if (size > 0) break;
        }
        local.sizes.push_back(size);
    }
    return local;
}

TextArray link_lines(const Text& links) {
    TextArray lines;
    for (Text& line : clean_link_lines(split_text(links, Text(kLineBreak), std::nullopt))) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kelvane
