#include "engine/sequence_mode.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/distinct_pictures.h"
#include "engine/link_cleaning.h"
#include "engine/links_in_code.h"
#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/slice_code.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

// The pictures of the code: one per tag, or one per distinct src when the
// list has exactly one line per distinct src and that is fewer than the tags
// (a picture the page repeats is uploaded once). `picture_of_tag` maps each
// tag to its picture.
std::vector<PictureAccount> pictures_of(const std::vector<PictureRef>& tags, std::size_t lines,
                                        std::vector<std::size_t>& picture_of_tag) {
    std::vector<PictureAccount> distinct = distinct_pictures(tags, picture_of_tag);
    if (distinct.size() < tags.size() && lines == distinct.size()) return distinct;

    std::vector<PictureAccount> one_per_tag;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        one_per_tag.push_back({.src = tags[i].value});
        picture_of_tag[i] = i;
    }
    return one_per_tag;
}

// The entries of the list: the links of its lines in order, an empty text
// for a blank line and for a line without a link, which `without_link` marks.
TextArray list_entries(const Text& links, std::vector<bool>& without_link) {
    TextArray entries;
    for (LinkLine& line : read_link_lines(links)) {
        if (line.links.empty()) {
            entries.emplace_back();
            without_link.push_back(!line.written.empty());
        }
        for (Text& link : line.links) {
            entries.push_back(std::move(link));
            without_link.push_back(false);
        }
    }
    return entries;
}

// Blank lines after the last line pair with nothing and are dropped. The
// other blank lines and the lines without a link are separators, not lines
// of their own, when the list without them has exactly one link per
// picture: they are taken out of `lines` (and `without_link`) and the blank
// ones counted. Otherwise every one keeps its place.
std::size_t blank_lines_between_links(TextArray& lines, std::vector<bool>& without_link,
                                      const std::vector<PictureRef>& tags) {
    while (!lines.empty() && lines.back().empty() && !without_link.back()) {
        lines.pop_back();
        without_link.pop_back();
    }
    const auto gaps = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), Text()));
    if (gaps == 0) return 0;
    const std::size_t links = lines.size() - gaps;
    std::vector<std::size_t> picture_of_tag;
    const std::size_t distinct = distinct_pictures(tags, picture_of_tag).size();
    if (links != tags.size() && links != distinct) return 0;
    const auto named = static_cast<std::size_t>(std::count(without_link.begin(), without_link.end(), true));
    TextArray kept;
    for (Text& line : lines) {
        if (!line.empty()) kept.push_back(std::move(line));
    }
    lines = std::move(kept);
    without_link.assign(lines.size(), false);
    return gaps - named;
}

}  // namespace

ReplaceResult replace_in_sequence(const Text& code, const Text& links) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;

    // Only img srcs pair by order; the other references are left as they are.
    std::vector<PictureRef> srcs;
    std::vector<PictureRef> others;
    for (PictureRef& ref : find_picture_refs(code)) {
        (ref.kind == PictureRefKind::img_src ? srcs : others).push_back(std::move(ref));
    }
    std::vector<std::size_t> picture_of_other;
    result.references_left = distinct_pictures(others, picture_of_other);

    // Srcs that are links already stay as they are beside local ones, and the
    // lines the code holds are set aside (a re-run with the whole list). When
    // every src is a link (a page moving to another picture space), the lines
    // replace them all in order.
    const auto is_link = [](const PictureRef& src) { return is_picture_link(src.target.bytes()); };
    const auto src_links = static_cast<std::size_t>(std::count_if(srcs.begin(), srcs.end(), is_link));
    result.all_srcs_were_links = src_links > 0 && src_links == srcs.size();
    std::vector<PictureRef> tags;
    std::vector<Text> in_code;
    if (result.all_srcs_were_links) {
        tags = std::move(srcs);
    } else {
        std::copy_if(srcs.begin(), srcs.end(), std::back_inserter(tags), std::not_fn(is_link));
        result.links_in_code = src_links;
        in_code = links_in_code(find_all_picture_refs(code));
    }
    std::vector<bool> all_without_link;
    const TextArray all_lines = list_entries(links, all_without_link);
    TextArray lines;
    std::vector<bool> without_link;
    for (std::size_t i = 0; i < all_lines.size(); ++i) {
        if (!all_lines[i].empty() && holds_link(in_code, all_lines[i])) continue;
        lines.push_back(all_lines[i]);
        without_link.push_back(all_without_link[i]);
    }
    const std::size_t blank_lines = blank_lines_between_links(lines, without_link, tags);
    std::vector<std::size_t> picture_of_tag;
    result.pictures = pictures_of(tags, lines.size(), picture_of_tag);

    // Picture j takes line j; an empty line leaves its picture's src as it is.
    for (std::size_t j = 0; j < result.pictures.size(); ++j) {
        PictureAccount& picture = result.pictures[j];
        if (j >= lines.size()) {
            picture.unpaired = PictureUnpaired::no_line;
        } else if (lines[j].empty()) {
            picture.unpaired = without_link[j] ? PictureUnpaired::not_a_link : PictureUnpaired::empty_line;
        } else {
            picture.link = lines[j];
            picture.pairing = Pairing::by_order;
        }
    }
    // The link box keeps the links no picture took, one per line, and nothing else.
    std::string new_links;
    std::vector<LinkAccount> accounts;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (lines[j].empty()) continue;
        LinkAccount account{.link = lines[j]};
        if (j < result.pictures.size()) {
            account.picture = j;
        } else {
            account.unused = LinkUnused::no_picture;
            if (!new_links.empty()) new_links += kLineBreak;
            new_links += lines[j].bytes();
        }
        accounts.push_back(std::move(account));
    }
    result.link_accounts = with_lines_in_code(all_lines, in_code, std::move(accounts));
    result.links = Text(std::move(new_links));

    std::vector<std::optional<Text>> values;
    values.reserve(tags.size());
    for (const std::size_t picture : picture_of_tag) values.push_back(result.pictures[picture].link);
    result.code = replace_picture_refs(code, tags, values);

    result.clipboard = result.code;
    result.message = message_sequence_done(result, blank_lines);
    result.details = result_details(result);
    return result;
}

}  // namespace kelvane
