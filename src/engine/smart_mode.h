#pragma once
// Smart mode ("按智能"): every picture of the code is measured as a local
// file, every link is downloaded and measured, and they pair by size; what
// the sizes leave apart pairs by what the pictures show. One pipeline, top
// to bottom, each step values in and values out:
//
//   replace_smart
//     1. find_local_pictures    the code's pictures and their local file sizes;
//                               none found: the run ends here, nothing downloaded
//     2. measure_links          every line's download size, or why it failed
//                               (PictureProbe, outside the engine); the lines
//                               the code holds already are set aside first
//                               (links_in_code.h), never measured nor paired
//     3. pair_by_size           SizeRule: the same size, or 942 bytes smaller,
//                               where that names one picture and one line
//     4. pair_left_by_content   what the sizes leave: equal sizes decided by
//                               what the pictures show, the rest by content
//        witness_code_sizes     the pictures the code's width and height do not
//                               fit (size_witness.h)
//     5. finish_smart_result    code, link box, clipboard, message, details
//
// A cancel is looked at between the steps and inside steps 1, 2 and 4.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/picture_refs.h"
#include "engine/link_measure.h"
#include "engine/picture_probe.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "engine/run_hooks.h"
#include "engine/size_rule.h"
#include "text/text.h"

namespace kelvane {

// The whole mode. The outcome is cancelled once hooks.cancel turns true.
ReplaceResult replace_smart(const ReplaceRequest& request, PictureProbe& probe, const RunHooks& hooks = {});

// The pictures of the code, each measured as a local file.
struct LocalPictures {
    Text code;
    std::vector<PictureRef> tags;            // every reference of the code to a local picture
    std::vector<std::size_t> picture_of_tag; // index into pictures for each tag
    std::vector<PictureAccount> pictures;    // one per distinct local file, in code order
    std::vector<std::int64_t> sizes;         // of each picture's local file; 0 when missing
    std::vector<Text> links_in_code;         // distinct values of the references that are links already

    SizeRule size_rule() const { return SizeRule(sizes); }
    // True when some picture's local file was found.
    bool any_found() const;
};

// Step 1: one picture per distinct src that names a local file, its file
// found by find_local_files (local_names.h) from the picked picture and
// measured by `probe.local_size`; srcs found to name one file are one
// picture. References that are links already are counted, not measured.
// Nothing when cancelled.
std::optional<LocalPictures> find_local_pictures(const Text& code, const Text& picture_path, PictureProbe& probe,
                                                 const RunHooks& hooks = {});

// What the picked picture's folder holds of the code's local pictures, found
// as step 1 finds them with `size_of` as the measure.
struct PickedPictureCheck {
    std::size_t total = 0;      // the code's local pictures
    std::size_t own = 0;        // found by their own file names
    std::size_t by_number = 0;  // found only by a name with the same number
};
PickedPictureCheck check_picked_picture(const Text& code, const Text& picture_path,
                                        const std::function<std::int64_t(const Text&)>& size_of);

// The lines of the link list, each cleaned (link_cleaning.h), that are not
// empty: what step 2 measures and step 3 pairs.
TextArray link_lines(const Text& links);

// Which picture took which line, and why the others did not.
struct SmartPairing {
    std::vector<PictureAccount> pictures;  // as in LocalPictures, with their links
    std::vector<LinkAccount> links;        // one per line, in line order
};

// Step 3: a line whose download size pairs with one picture (its size, or
// 942 bytes larger) pairs with it, when no other line's size pairs with that
// picture. Where sizes tie several pictures or lines together (equal sizes,
// or an exact size for one picture and 942 bytes less for another), none of
// them pairs here: each is left same_size_undecided, for what they show to
// decide. Failed downloads and missing files pair with nothing. `measures`
// holds one measure per line.
SmartPairing pair_by_size(const LocalPictures& local, const TextArray& lines, const std::vector<LinkMeasure>& measures);

// The download size of each line, 0 where its download failed.
std::vector<std::int64_t> download_sizes(const std::vector<LinkAccount>& links);

// Step 4: first what sizes left undecided: the lines among them whose body
// was not read are downloaded again, whole, and printed; their pictures are
// decoded; among the pairs their sizes allow, what they show decides
// (content_pairing.h), pictures that show the same thing taking either
// line. What cannot be compared (a file or a body that does not decode)
// pairs only with the one picture or line its size leaves it, else stays
// apart with its reason. Then the pictures still without a link and the
// lines whose size matched no picture but whose download has a print are
// paired by content alone. Local files are decoded, a few at a time, only
// when needed; a picture decoded that still takes nothing says that both its
// size and its content were tried. Nothing when cancelled.
std::optional<SmartPairing> pair_left_by_content(const LocalPictures& local, SmartPairing pairing,
                                                 PictureProbe& probe, const RunHooks& hooks = {});

// Step 5: the links written into every tag of their picture, the link box
// keeping the lines no picture took, the clipboard, the message and details.
ReplaceResult finish_smart_result(const LocalPictures& local, SmartPairing pairing);

}  // namespace kelvane
