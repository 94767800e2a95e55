#pragma once
// The check page of a run as the window writes it: the engine's page with
// each picture's local file found as the preview finds it.

#include <cstddef>
#include <string_view>

#include "engine/local_names.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// The check page's file, beside the preview; each run's page replaces the last.
inline constexpr std::string_view kCheckPageName = "pairs.html";

struct CheckPageFile {
    Bytes bytes;
    std::size_t local_slices = 0;  // rows with a local slice to show
    std::size_t not_found = 0;     // of them, those whose file was not found
};

// A run's check page. A picture's local file is the one smart mode measured
// when that exists, else the one the preview finds from `where` (the slice
// picked or dropped and the page's folder when the run started), else from
// `now` (where they are known to lie since).
CheckPageFile check_page_file(const ReplaceResult& result, Mode mode, const PageView& where, const PageView& now);

// Pane 1's tooltip line on the page's publish check, its slices found as the
// page finds them; empty for a run with nothing to publish.
Text publish_tooltip_line(const ReplaceResult& result, const PageView& where, const PageView& now);

}  // namespace kelvane
