#pragma once
// What a replace run gives back: the new texts of both boxes, what goes to the
// clipboard, the message for the status bar, and which picture took which
// link, with the reason for each that did not.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/link_measure.h"
#include "engine/pixel_size.h"
#include "text/text.h"

namespace kelvane {

// How a picture came by its link.
enum class Pairing {
    by_order,     // sequence mode: its line of the list
    by_size,      // smart mode: a download of its exact size
    by_fallback,  // smart mode: a download 942 bytes smaller than its file
    by_content,   // smart mode: a download that shows the same picture
};

// Why a picture kept its src.
enum class PictureUnpaired {
    none,
    local_missing,    // smart mode: its local file is missing, empty or unreadable
    no_link_of_size,  // smart mode: no download has its size
    no_link_of_size_or_content,  // smart mode: neither the size nor the content of a download matches
    no_line,          // sequence mode: the list has no line for it
    empty_line,       // sequence mode: its line is empty
    not_a_link,       // sequence mode: its line holds no link
    similar_pictures, // smart mode: several pictures look like one download
    link_download_failed,  // smart mode: no download matched it, and some downloads failed
    // Smart mode: another picture or download has a size that pairs with its
    // own, and what they show could not tell which is whose.
    same_size_undecided,
    same_size_unreadable,    // the same, as its own file does not decode
    size_links_show_others,  // the downloads of its size show other pictures
};

// Why a line of the list took no picture.
enum class LinkUnused {
    none,
    download_failed,   // see LinkAccount::measure
    no_picture_of_size,
    no_picture_of_size_or_content,  // smart mode: neither its size nor its content matches a picture
    size_taken,        // the pictures of its size have their links already
    no_picture,        // sequence mode: more lines than pictures
    similar_pictures,  // several pictures look like it
    // Smart mode: its size pairs with another picture or download too, and
    // what they show could not tell which is whose.
    same_size_undecided,
    same_size_not_a_picture,  // the same, as its download does not decode
    shows_no_picture_of_size, // the pictures of its size show something else
    already_in_code,   // the code holds it already (a re-run): set aside before any pairing
};

// One picture of the code: an img src or another reference's value, with every
// tag that names it.
struct PictureAccount {
    Text src = {};
    std::size_t occurrences = 1;  // tags with this src
    std::optional<Text> link = {};  // written in place of the src; none when it kept its src
    Pairing pairing = Pairing::by_order;
    PictureUnpaired unpaired = PictureUnpaired::none;
    Text local_path = {};           // smart mode: the file that was measured
    // Smart mode: local_path is the name built from the picked picture's name
    // and the src's number, the src's own file being missing.
    bool file_by_number = false;
    // Paired by content: how far its print lay from the download's (below kContentThreshold).
    std::optional<double> content_distance = {};
    // Smart mode: the first of its img tags whose declared width and height
    // its picture does not fit in shape.
    std::optional<SizeMismatch> size_mismatch = {};
};

// One non-empty line of the link list, in list order.
struct LinkAccount {
    Text link = {};
    std::optional<std::size_t> picture = {};  // index into ReplaceResult::pictures it went to
    LinkUnused unused = LinkUnused::none;
    LinkMeasure measure = {};                  // smart mode: what its download gave
};

// A line of the list that holds no link: named to the user, never written into a src.
struct LineWithoutLink {
    std::size_t number = 0;  // counted from 1
    Text written;            // its visible text
};

struct ReplaceResult {
    enum class Outcome {
        refused,    // the inputs are not slice code or links, or smart mode found none of
                    // the code's local pictures: `message` and `details` count, nothing changes
        replaced,   // the boxes take `code` and `links`, the clipboard `clipboard`
        cancelled,  // stopped before its end: nothing changes
        failed,     // could not run to its end: only `message` counts, nothing changes
    };

    Outcome outcome = Outcome::refused;
    Text message;  // for the status bar
    Text details;  // what did not pair, and why: the status bar's tooltip; empty when all paired
    Text code;
    Text links;
    std::optional<Text> clipboard;
    std::vector<PictureAccount> pictures;
    std::vector<LinkAccount> link_accounts;
    // Sequence mode: the code's picture references other than img srcs, left
    // as they are; one per distinct value, counting its uses.
    std::vector<PictureAccount> references_left;
    // The picture references that are links already (http:, https:, //),
    // left as they are: smart mode counts distinct values, sequence mode the
    // img srcs it left beside local ones.
    std::size_t links_in_code = 0;
    // Sequence mode: every img src was a link already (a page moving to
    // another picture space), and the lines replaced them in order.
    bool all_srcs_were_links = false;
    // The lines of the list that hold no link; they stay in the link box.
    std::vector<LineWithoutLink> lines_without_link;

    // A result that changes nothing: only its outcome and message count.
    static ReplaceResult unchanged(Outcome outcome, Text message = {}) {
        ReplaceResult result;
        result.outcome = outcome;
        result.message = std::move(message);
        return result;
    }

    std::size_t pictures_without_link() const;
    // The lines that took no picture and stay in the link box.
    std::size_t links_unused() const;
    std::size_t pictures_paired(Pairing pairing) const;
    std::size_t links_failed() const;
    // The lines set aside because the code holds them already.
    std::size_t links_already_in_code() const;
    std::size_t pictures_not_fitting_code() const;
};

}  // namespace kelvane
