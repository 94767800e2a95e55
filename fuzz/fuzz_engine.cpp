// Runs the replace command on random slice code and link lists in either mode,
// with picture sizes made up from the input: no disk and no network.
//
// Input: one control byte, then up to four fields separated by zero bytes.
//   control  bit 0: smart mode (else sequence mode),
//            bits 6 and 7 both set: the run is cancelled during the downloads,
//            bits 2-7: seed of the made-up picture sizes.
//            The digits '0'-'3' select sequence, smart, sequence, smart.
//   fields   the code, the links, the picture path, and the sizes to draw
//            from, as decimal numbers separated by anything else (none given:
//            a fixed set).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/local_names.h"
#include "engine/link_cleaning.h"
#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/replace_command.h"
#include "engine/slice_code.h"
#include "fuzz_input.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/scanning.h"
#include "text/text_ops.h"

namespace kelvane::fuzz {
namespace {

// Sizes of local files and downloads, drawn from a small set by a hash of the
// path or link, so that equal sizes, the 942-byte fallback, missing files and
// failed downloads all come up. The downloads report each one that ends, and
// may be cancelled half-way.
class MadeUpPictureProbe : public PictureProbe {
public:
    MadeUpPictureProbe(std::uint32_t seed, std::string_view size_list, bool stop_downloads)
        : seed_(seed), stop_downloads_(stop_downloads) {
        std::int64_t value = 0;
        bool in_number = false;
        for (const char c : size_list) {
            if (c >= '0' && c <= '9') {
                value = std::min<std::int64_t>(value * 10 + (c - '0'), kLargest);
                in_number = true;
            } else if (in_number) {
                sizes_.push_back(value);
                value = 0;
                in_number = false;
            }
        }
        if (in_number) sizes_.push_back(value);
        if (sizes_.empty()) sizes_ = {1200, 3400, 5600, 4542, 52311};
    }

    std::int64_t local_size(const Text& path) override {
        const std::uint64_t h = hash(path, seed_);
        if (h % 8 == 0) return 0;  // no such file
        return sizes_[(h >> 8) % sizes_.size()];
    }

    LinkMeasure measure_link(const Text& link) {
        const std::uint64_t h = hash(link, seed_ ^ 0x9e37u);
        if (h % 8 == 0) return {.size = 0, .failure = DownloadFailure::http_status, .http_status = 404};
        const std::int64_t size = sizes_[(h >> 8) % sizes_.size()];
        if (size == 0) return {.size = 0, .failure = DownloadFailure::empty_body, .http_status = 200};
        // Some uploads come back 942 bytes smaller than the local file.
        return {.size = (h >> 4) % 4 == 0 && size > 942 ? size - 942 : size, .failure = DownloadFailure::none,
                .http_status = 200};
    }

    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links, const SizeRule&,
                                                          const Progress& progress,
                                                          const std::atomic<bool>&) override {
        std::vector<LinkMeasure> measures;
        const std::size_t ending = stop_downloads_ ? links.size() / 2 : links.size();
        // The first call downloads the lines; any later one downloads again to compare content.
        const auto message = rounds_++ == 0 ? message_downloading_pictures : message_downloading_to_compare;
        progress(0, links.size());
        download_progress.push_back(message(0, static_cast<std::int64_t>(links.size())));
        for (std::size_t i = 0; i < ending; ++i) {
            FUZZ_CHECK(!links[i].empty());
            measures.push_back(measure_link(links[i]));
            progress(i + 1, links.size());
            download_progress.push_back(
                message(static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(links.size())));
        }
        if (stop_downloads_) return std::nullopt;
        return measures;
    }

    std::vector<Text> download_progress;  // the messages the downloads' progress should show

private:
    static constexpr std::int64_t kLargest = std::int64_t{1} << 50;

    static std::uint64_t hash(const Text& text, std::uint32_t seed) {
        std::uint64_t h = 1469598103934665603ull ^ seed;
        for (const char c : text.bytes()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    std::uint32_t seed_;
    bool stop_downloads_;
    int rounds_ = 0;
    std::vector<std::int64_t> sizes_;
};

// The progress messages are, in order, the local pictures' (1 to `pictures`)
// and then exactly `downloads`.
void check_progress(const std::vector<Text>& writes, std::int32_t pictures, const std::vector<Text>& downloads) {
    std::size_t at = 0;
    for (std::int32_t number = 1; number <= pictures; ++number, ++at) {
        FUZZ_CHECK(at < writes.size());
        FUZZ_CHECK(writes[at] == message_reading_local_pictures(number, pictures));
    }
    for (const Text& download : downloads) {
        FUZZ_CHECK(at < writes.size());
        FUZZ_CHECK(writes[at] == download);
        ++at;
    }
    FUZZ_CHECK(at == writes.size());
}

// The code with reference value i replaced by values[i] where set (in CSS
// as css_url_value writes it), built piece by piece: everything outside the
// reference values stays byte for byte.
std::string rebuilt(std::string_view code, const std::vector<PictureRef>& tags,
                    const std::vector<std::optional<Text>>& values) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        FUZZ_CHECK(tags[i].begin >= copied && tags[i].end <= code.size() && tags[i].begin < tags[i].end);
        FUZZ_CHECK(code.substr(tags[i].begin, tags[i].end - tags[i].begin) == tags[i].value.bytes());
        out += code.substr(copied, tags[i].begin - copied);
        if (!values[i]) {
            out += tags[i].value.bytes();
        } else if (tags[i].kind == PictureRefKind::css_url) {
            out += css_url_value(*values[i], tags[i].css_quoted).bytes();
        } else {
            out += values[i]->bytes();
        }
        copied = tags[i].end;
    }
    out += code.substr(copied);
    return out;
}

// What the reader promises of every reference: in order, apart, its value
// where it stands; the kinds other than img srcs name local files only, with
// no white space around them; the img srcs alone are the img_src references;
// the references of every kind with the picture links among them are a
// superset kept in the same order.
void check_refs(const Text& code, const std::vector<PictureRef>& refs) {
    std::size_t after = 0;
    std::vector<PictureRef> img_srcs;
    for (const PictureRef& ref : refs) {
        FUZZ_CHECK(ref.begin >= after && ref.begin < ref.end && ref.end <= code.bytes().size());
        FUZZ_CHECK(code.bytes().substr(ref.begin, ref.end - ref.begin) == ref.value.bytes());
        after = ref.end;
        if (ref.kind == PictureRefKind::img_src) {
            img_srcs.push_back(ref);
            continue;
        }
        const std::string_view value = ref.value.bytes();
        FUZZ_CHECK(!is_ascii_space(value.front()) && !is_ascii_space(value.back()));
        FUZZ_CHECK(is_local_target(ref.target));
    }
    const std::vector<PictureRef> all = find_all_picture_refs(code);
    std::size_t k = 0;
    for (const PictureRef& ref : all) {
        if (k < refs.size() && refs[k].begin == ref.begin) {
            FUZZ_CHECK(refs[k].end == ref.end && refs[k].kind == ref.kind);
            ++k;
        } else {
            FUZZ_CHECK(ref.kind != PictureRefKind::img_src && is_picture_link(ref.target.bytes()));
        }
    }
    FUZZ_CHECK(k == refs.size());
    const std::vector<PictureRef> srcs = find_img_srcs(code);
    FUZZ_CHECK(srcs.size() == img_srcs.size());
    for (std::size_t i = 0; i < srcs.size() && i < img_srcs.size(); ++i) {
        FUZZ_CHECK(srcs[i].begin == img_srcs[i].begin && srcs[i].value == img_srcs[i].value);
    }
}

// A cleaned link can be written into any attribute value without ending it
// or starting another: no blank, quote, angle bracket or control byte.
bool stays_inside_an_attribute(const Text& link) {
    return std::none_of(link.bytes().begin(), link.bytes().end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>';
    });
}

// The lines of the list that hold no link: named in front of the message,
// and kept at the end of the link box after `box`.
std::vector<LinkLine> lines_without_link(const Text& links) {
    std::vector<LinkLine> lines = read_link_lines(links);
    std::erase_if(lines, [](const LinkLine& line) { return !line.links.empty() || line.written.empty(); });
    return lines;
}

std::string box_with_lines_without_link(std::string box, const Text& links) {
    for (const LinkLine& line : lines_without_link(links)) {
        if (!box.empty()) box += kLineBreak;
        box += line.written.bytes();
    }
    return box;
}

// Sequence mode written plainly, on the cleaned links: one link per img src,
// or one per distinct src when the list has exactly that many and some src
// repeats. Beside local srcs, srcs that are links already are left and the
// lines the code holds set aside; when every src is a link, all take lines.
// Empty lines after the last line are dropped; the other empty
// lines and the lines without a link are dropped too when the links without
// them are as many as the tags or the distinct srcs, else each is a picture's line. The
// link box keeps the links no picture took, then the lines without a link.
// The other references stay as they are and are counted.
void check_sequence(const ReplaceRequest& request, const ReplaceResult& result) {
    std::vector<PictureRef> tags = find_img_srcs(request.code);
    TextArray lines;
    std::vector<bool> named;  // a line without a link, not a blank one
    for (const LinkLine& line : read_link_lines(request.links)) {
        for (const Text& link : line.links) {
            FUZZ_CHECK(is_link(link));
            lines.push_back(link);
            named.push_back(false);
        }
        if (line.links.empty()) {
            lines.emplace_back();
            named.push_back(!line.written.empty());
        }
    }
    for (const Text& line : lines) FUZZ_CHECK(stays_inside_an_attribute(line));
    const auto is_link = [](const PictureRef& tag) { return is_picture_link(tag.target.bytes()); };
    const auto src_links = static_cast<std::size_t>(std::count_if(tags.begin(), tags.end(), is_link));
    FUZZ_CHECK(result.all_srcs_were_links == (src_links > 0 && src_links == tags.size()));
    if (!result.all_srcs_were_links) {
        std::erase_if(tags, is_link);
        FUZZ_CHECK(result.links_in_code == src_links);
        const std::vector<PictureRef> all_refs = find_all_picture_refs(request.code);
        TextArray kept;
        std::vector<bool> kept_named;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool in_code = std::any_of(all_refs.begin(), all_refs.end(), [&](const PictureRef& ref) {
                return is_picture_link(ref.target.bytes()) && ascii_trimmed(ref.target.bytes()) == lines[i].bytes();
            });
            if (in_code && !lines[i].empty()) continue;
            kept.push_back(lines[i]);
            kept_named.push_back(named[i]);
        }
        lines = std::move(kept);
        named = std::move(kept_named);
    }
    std::vector<Text> distinct;
    std::vector<std::size_t> picture_of_tag;
    for (const PictureRef& tag : tags) {
        const auto known = std::find(distinct.begin(), distinct.end(), tag.target);
        picture_of_tag.push_back(static_cast<std::size_t>(known - distinct.begin()));
        if (known == distinct.end()) distinct.push_back(tag.target);
    }
    while (!lines.empty() && lines.back().empty() && !named.back()) {
        lines.pop_back();
        named.pop_back();
    }
    const auto gaps = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), Text()));
    std::size_t skipped = 0;
    if (gaps > 0 && (lines.size() - gaps == tags.size() || lines.size() - gaps == distinct.size())) {
        lines.erase(std::remove(lines.begin(), lines.end(), Text()), lines.end());
        skipped = gaps - static_cast<std::size_t>(std::count(named.begin(), named.end(), true));
        named.assign(lines.size(), false);
    }
    const bool by_distinct = distinct.size() < tags.size() && lines.size() == distinct.size();
    const std::size_t pictures = by_distinct ? distinct.size() : tags.size();
    std::vector<std::optional<Text>> values;
    std::size_t without_link = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t line = by_distinct ? picture_of_tag[i] : i;
        values.push_back(line < lines.size() && !lines[line].empty() ? std::optional(lines[line]) : std::nullopt);
    }
    for (std::size_t p = 0; p < pictures; ++p) {
        without_link += p >= lines.size() || lines[p].empty() ? 1 : 0;
        if (p < lines.size() && lines[p].empty()) {
            FUZZ_CHECK((result.pictures[p].unpaired == PictureUnpaired::not_a_link) == named[p]);
        }
    }
    std::size_t unused = 0;
    std::string link_box;
    for (std::size_t j = pictures; j < lines.size(); ++j) {
        if (lines[j].empty()) continue;
        if (!link_box.empty()) link_box += kLineBreak;
        link_box += lines[j].bytes();
        ++unused;
    }
    link_box = box_with_lines_without_link(link_box, request.links);

    FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::replaced);
    FUZZ_CHECK(result.code.bytes() == rebuilt(request.code.bytes(), tags, values));
    FUZZ_CHECK(result.links.bytes() == link_box);
    FUZZ_CHECK(result.clipboard == result.code);
    FUZZ_CHECK(result.pictures.size() == pictures);
    FUZZ_CHECK(result.pictures_without_link() == without_link);
    FUZZ_CHECK(result.links_unused() == unused);
    FUZZ_CHECK(result.message == message_with_lines_without_link(message_sequence_done(result, skipped),
                                                                 lines_without_link(request.links)));

    std::vector<PictureRef> others;
    for (const PictureRef& ref : find_picture_refs(request.code)) {
        if (ref.kind != PictureRefKind::img_src) others.push_back(ref);
    }
    std::size_t counted = 0;
    for (const PictureAccount& reference : result.references_left) {
        FUZZ_CHECK(!reference.link);
        // Named by its first reference's value; counting every reference of that target.
        const auto first = std::find_if(others.begin(), others.end(),
                                        [&](const PictureRef& ref) { return ref.value == reference.src; });
        FUZZ_CHECK(first != others.end());
        FUZZ_CHECK(std::count_if(others.begin(), others.end(), [&](const PictureRef& ref) {
                       return ref.target == first->target;
                   }) == static_cast<std::ptrdiff_t>(reference.occurrences));
        counted += reference.occurrences;
    }
    FUZZ_CHECK(counted == others.size());
}

// The references smart mode measures: those that name local files.
std::vector<PictureRef> local_refs(const Text& code) {
    std::vector<PictureRef> refs = find_all_picture_refs(code);
    std::erase_if(refs, [](const PictureRef& ref) { return !is_local_target(ref.target); });
    return refs;
}

// Smart mode: each picture's references, of any kind, all take its link or
// all keep their value, and the link box holds exactly the lines no picture
// took. A picture is named by the value of its first reference; references
// of another target join it only through the same own file. A file built
// from a number is said in the message and measured for one picture only.
void check_smart(const ReplaceRequest& request, const ReplaceResult& result) {
    const std::vector<PictureRef> tags = local_refs(request.code);
    const std::vector<PictureRef> all_refs = find_all_picture_refs(request.code);
    const LocalNames names(request.picture_path);
    std::vector<std::optional<Text>> values;
    std::size_t by_number = 0;
    std::vector<Text> numbered_files;
    for (const PictureAccount& picture : result.pictures) {
        if (!picture.file_by_number) continue;
        ++by_number;
        FUZZ_CHECK(std::count(numbered_files.begin(), numbered_files.end(), picture.local_path) == 0);
        numbered_files.push_back(picture.local_path);
    }
    for (const PictureRef& tag : tags) {
        const auto first = std::find_if(tags.begin(), tags.end(), [&](const PictureRef& t) { return t.target == tag.target; });
        auto picture = std::find_if(result.pictures.begin(), result.pictures.end(),
                                    [&](const PictureAccount& p) { return p.src == first->value; });
        if (picture == result.pictures.end()) {
            picture = std::find_if(result.pictures.begin(), result.pictures.end(), [&](const PictureAccount& p) {
                return !p.file_by_number && p.local_path == names.own_file(tag.target);
            });
        }
        FUZZ_CHECK(picture != result.pictures.end());
        values.push_back(picture->link);
    }
    if (result.outcome == ReplaceResult::Outcome::refused) {
        // No local file found: nothing downloaded, nothing changed.
        FUZZ_CHECK(result.link_accounts.empty());
        FUZZ_CHECK(!result.clipboard);
        FUZZ_CHECK(result.message == message_no_local_pictures(result));
        return;
    }
    FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::replaced);
    // The warning comes with a code that changed; with no picture paired the message says that alone.
    const bool paired = result.pictures_without_link() < result.pictures.size();
    FUZZ_CHECK((by_number > 0 && paired) ==
               (result.message.bytes().find(text_from_utf8("张图片的同名文件不存在").bytes()) != std::string::npos));
    FUZZ_CHECK(result.code.bytes() == rebuilt(request.code.bytes(), tags, values));
    std::string link_box;
    std::size_t taken = 0;
    for (const LinkAccount& link : result.link_accounts) {
        FUZZ_CHECK(!link.link.empty());
        FUZZ_CHECK(stays_inside_an_attribute(link.link));
        if (link.picture) {
            FUZZ_CHECK(*link.picture < result.pictures.size());
            FUZZ_CHECK(result.pictures[*link.picture].link == link.link);
            FUZZ_CHECK(link.measure.ok());
            ++taken;
            continue;
        }
        // A line the code holds already leaves the box.
        const bool in_code = std::any_of(all_refs.begin(), all_refs.end(), [&](const PictureRef& ref) {
            return is_picture_link(ref.target.bytes()) && ascii_trimmed(ref.target.bytes()) == link.link.bytes();
        });
        FUZZ_CHECK(in_code == (link.unused == LinkUnused::already_in_code));
        if (in_code) continue;
        if (!link_box.empty()) link_box += kLineBreak;
        link_box += link.link.bytes();
    }
    FUZZ_CHECK(taken == result.pictures.size() - result.pictures_without_link());
    FUZZ_CHECK(result.links.bytes() == box_with_lines_without_link(link_box, request.links));
    if (taken > 0) {
        FUZZ_CHECK(result.clipboard == result.code);
    } else {
        FUZZ_CHECK(!result.clipboard && result.code == request.code);
    }
    FUZZ_CHECK(result.message ==
               message_with_lines_without_link(message_smart_done(result), lines_without_link(request.links)));
    FUZZ_CHECK(result.references_left.empty());
}

}  // namespace
}  // namespace kelvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    using namespace kelvane::fuzz;

    const FuzzInput input(data, size, 1);
    const std::uint8_t control = input.control(0);
    const bool stop_downloads = (control & 0xC0) == 0xC0;
    const ReplaceRequest request{.code = Text(input.field(0)),
                                 .links = Text(input.field(1)),
                                 .picture_path = Text(input.field(2)),
                                 .mode = (control & 1) != 0 ? Mode::smart : Mode::sequence};

    MadeUpPictureProbe sizes(control >> 2, input.field(3), stop_downloads);
    std::vector<Text> progress;
    const RunHooks hooks{.progress = [&progress](const Text& message) { progress.push_back(message); }};
    const ReplaceResult result = run_replace(request, sizes, hooks);

    const std::vector<PictureRef> refs = find_picture_refs(request.code);
    check_refs(request.code, refs);
    const bool code_recognised = !refs.empty();
    const std::vector<LinkLine> link_lines = read_link_lines(request.links);
    const bool links_missing = is_blank_list(request.links);
    const bool protocol_relative = std::any_of(link_lines.begin(), link_lines.end(), [](const LinkLine& line) {
        return std::any_of(line.links.begin(), line.links.end(), [](const Text& link) { return link.bytes().starts_with("//"); });
    });
    const bool links_recognised = find_text(request.links, kLinkSchemeHttp, 1, Case::exact) != -1 ||
                                  find_text(request.links, kLinkSchemeHttps, 1, Case::exact) != -1 || protocol_relative;

    if (!code_recognised || links_missing || !links_recognised) {
        // A failed check gives its message and nothing else.
        FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::refused);
        FUZZ_CHECK(result.message == (!code_recognised ? message_code_not_recognised()
                                      : links_missing  ? message_links_missing()
                                                       : message_links_not_recognised()));
        FUZZ_CHECK(!result.clipboard);
        FUZZ_CHECK(progress.empty());
        return 0;
    }
    if (request.mode == Mode::sequence) {
        FUZZ_CHECK(progress.empty());
        check_sequence(request, result);
        return 0;
    }

    std::vector<Text> distinct;
    for (const PictureRef& tag : local_refs(request.code)) {
        if (std::find(distinct.begin(), distinct.end(), tag.target) == distinct.end()) distinct.push_back(tag.target);
    }
    // Without a picked picture (and no page folder) there is no file to read.
    const std::size_t read = request.picture_path.empty() ? 0 : distinct.size();
    check_progress(progress, static_cast<std::int32_t>(read), sizes.download_progress);
    if (result.outcome == ReplaceResult::Outcome::refused) {
        FUZZ_CHECK(sizes.download_progress.empty());
        check_smart(request, result);
        return 0;
    }
    if (stop_downloads && !sizes.download_progress.empty()) {
        // A run cancelled while downloading changes nothing. (With no line
        // left to download, as when no line holds a link, nothing cancels it.)
        FUZZ_CHECK(result.outcome == ReplaceResult::Outcome::cancelled);
        FUZZ_CHECK(!result.clipboard);
        return 0;
    }
    check_smart(request, result);
    return 0;
}
