#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/size_rule.h"
#include "engine/local_names.h"
#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// The first picture still without a link whose local size is `size`.
std::optional<std::size_t> free_picture_of_size(const LocalPictures& local, const std::vector<PictureAccount>& pictures,
                                                std::int64_t size) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i].link && local.sizes[i] > 0 && local.sizes[i] == size) return i;
    }
    return std::nullopt;
}

bool any_picture_of_size(const LocalPictures& local, std::int64_t size) {
    for (const std::int64_t local_size : local.sizes) {
        if (local_size > 0 && local_size == size) return true;
    }
    return false;
}

}  // namespace

LocalPictures find_local_pictures(const Text& code, const Text& picture_path,
                                  const std::function<std::int64_t(const Text& path)>& local_size,
                                  const std::function<void(std::int32_t number, std::int32_t total)>& visiting) {
    LocalPictures local;
    local.code = code;
    local.tags = find_picture_refs(code);
    local.pictures = distinct_pictures(local.tags, local.picture_of_tag);

    const LocalNames names(picture_path);
    const auto total = static_cast<std::int32_t>(local.pictures.size());
    for (std::size_t i = 0; i < local.pictures.size(); ++i) {
        if (visiting) visiting(static_cast<std::int32_t>(i + 1), total);
        PictureAccount& picture = local.pictures[i];
        std::int64_t size = 0;
        // The picked picture's name with the src's number, then the src's own
        // file name in the picked picture's folder.
        for (const Text& candidate : names.candidates(picture.src)) {
            picture.local_path = candidate;
            size = local_size(candidate);
            if (size > 0) break;
        }
        local.sizes.push_back(size);
    }
    return local;
}

TextArray link_lines(const Text& links) {
    TextArray lines;
    for (Text& line : split_text(links, Text(kLineBreak), std::nullopt)) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::int64_t> LocalPictures::known_sizes() const {
    std::vector<std::int64_t> known;
    for (const std::int64_t size : sizes) {
        if (size > 0) known.push_back(size);
    }
    return known;
}

ReplaceResult pair_by_size(const LocalPictures& local, const TextArray& lines, const std::vector<LinkMeasure>& measures) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.pictures = local.pictures;

    // Each line in turn takes the first free picture of its size, else the
    // first free picture 942 bytes larger.
    for (std::size_t j = 0; j < lines.size(); ++j) {
        LinkAccount account{.link = lines[j], .measure = measures[j]};
        if (!measures[j].ok() || measures[j].size <= 0) {
            account.unused = LinkUnused::download_failed;
            result.link_accounts.push_back(std::move(account));
            continue;
        }
        const std::int64_t size = measures[j].size;
        Pairing pairing = Pairing::by_size;
        std::optional<std::size_t> picture = free_picture_of_size(local, result.pictures, size);
        if (!picture) {
            pairing = Pairing::by_fallback;
            picture = free_picture_of_size(local, result.pictures, size + kUploadSizeFallback);
        }
        if (picture) {
            result.pictures[*picture].link = lines[j];
            result.pictures[*picture].pairing = pairing;
            account.picture = picture;
        } else if (any_picture_of_size(local, size) || any_picture_of_size(local, size + kUploadSizeFallback)) {
            account.unused = LinkUnused::size_taken;
        } else {
            account.unused = LinkUnused::no_picture_of_size;
        }
        result.link_accounts.push_back(std::move(account));
    }
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        if (result.pictures[i].link) continue;
        result.pictures[i].unpaired =
            local.sizes[i] > 0 ? PictureUnpaired::no_link_of_size : PictureUnpaired::local_missing;
    }
    finish_smart_result(local, result);
    return result;
}

void finish_smart_result(const LocalPictures& local, ReplaceResult& result) {
    // Every tag of a paired picture takes its link; the others keep their src.
    std::vector<std::optional<Text>> values;
    values.reserve(local.tags.size());
    for (const std::size_t picture : local.picture_of_tag) values.push_back(result.pictures[picture].link);
    result.code = replace_picture_refs(local.code, local.tags, values);

    // The link box keeps the lines that took no picture, one per line.
    std::string unused;
    for (const LinkAccount& link : result.link_accounts) {
        if (link.picture) continue;
        if (!unused.empty()) unused += kLineBreak;
        unused += link.link.bytes();
    }
    result.links = Text(std::move(unused));

    result.clipboard = result.code;
    result.picture_path_spent = true;
    result.message = message_done(result);
    result.details = result_details(result);
}

}  // namespace kelvane
