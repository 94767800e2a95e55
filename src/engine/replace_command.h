#pragma once
// The command behind "替换并复制": checks its inputs, then runs the chosen mode.
// Values in, a result out; the caller shows it.

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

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

// Sequence mode: the n-th src of the code receives the n-th line of the links.
ReplaceResult replace_in_sequence(const Text& code, const Text& links);

// Smart mode in its three steps: the code marked with the sizes of its local
// pictures, the links measured (by the caller), the links paired by size.
struct SizeMarkedCode {
    Text code;         // every non-empty src replaced by its size marker
    Text path_prefix;  // the picked path without its numbered file-name tail
    struct Picture {
        Text src;
        Text marker;  // "zoquat" and the size
    };
    std::vector<Picture> pictures;  // in code order
};

// `local_size` measures one local file; `visiting(number, total)` hears each
// tag before its file is measured.
SizeMarkedCode mark_local_sizes(const Text& code, const Text& picture_path,
                                const std::function<std::int64_t(const Text& path)>& local_size,
                                const std::function<void(std::int32_t number, std::int32_t total)>& visiting = {});

// The lines of the link list that smart mode measures and pairs.
TextArray link_lines(const Text& links);

// Pairs each line, in line order, with the marker of its size (`link_sizes`,
// one per line) and writes it there.
ReplaceResult pair_by_size(const SizeMarkedCode& marked, const Text& links, const TextArray& lines,
                           const std::vector<std::int64_t>& link_sizes);

}  // namespace kelvane
