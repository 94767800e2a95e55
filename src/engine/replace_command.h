#pragma once
// The command behind "替换并复制": checks its inputs, then runs the chosen mode.
// Values in, a result out; the caller shows it.

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "engine/link_measure.h"
#include "engine/picture_refs.h"
#include "engine/picture_sizes.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// What a run reports while it lasts, and how it is stopped.
struct RunHooks {
    // A message for the status bar; called from the run's threads, one call at a time.
    std::function<void(const Text& message)> progress = {};
    // Once true, the run ends as soon as it can with the outcome cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// The refused result when the request is not slice code and links; nothing
// when it may run. Cheap: the window asks before it starts a run.
std::optional<ReplaceResult> refuse(const ReplaceRequest& request);

// Checks the request, then runs its mode to the end.
ReplaceResult replace_and_copy(const ReplaceRequest& request, PictureSizes& sizes, const RunHooks& hooks = {});

// One picture per distinct value of `tags`, in order of first use, counting
// its tags; `picture_of_tag` maps each tag to its picture.
std::vector<PictureAccount> distinct_pictures(const std::vector<PictureRef>& tags, std::vector<std::size_t>& picture_of_tag);

// Sequence mode: the n-th picture of the code receives the n-th line of the links.
ReplaceResult replace_in_sequence(const Text& code, const Text& links);

// Smart mode in its three steps: the pictures of the code measured as local
// files, the links measured (by the caller), the links paired by size.
struct LocalPictures {
    Text code;
    std::vector<PictureRef> tags;            // every picture reference of the code
    std::vector<std::size_t> picture_of_tag; // index into pictures for each tag
    std::vector<PictureAccount> pictures;    // one per distinct value, in code order
    std::vector<std::int64_t> sizes;         // of each picture's local file; 0 when missing

    // The sizes of the pictures whose files were found.
    std::vector<std::int64_t> known_sizes() const;
};

// `local_size` measures one local file (0 when missing or unreadable);
// `visiting(number, total)` hears each picture before its file is measured.
LocalPictures find_local_pictures(const Text& code, const Text& picture_path,
                                  const std::function<std::int64_t(const Text& path)>& local_size,
                                  const std::function<void(std::int32_t number, std::int32_t total)>& visiting = {});

// The non-empty lines of the link list: what smart mode measures and pairs.
TextArray link_lines(const Text& links);

// Pairs each line, in line order, with the first picture still without a link
// whose file has the line's download size, else one 942 bytes larger.
// `measures` holds one measure per line.
ReplaceResult pair_by_size(const LocalPictures& local, const TextArray& lines, const std::vector<LinkMeasure>& measures);

// Writes the links of `result.pictures` into the code, and fills the link box,
// the clipboard, the message and the details.
void finish_smart_result(const LocalPictures& local, ReplaceResult& result);

}  // namespace kelvane
