#pragma once
// The check page of a run as the window writes it: the engine's page with
// each picture's local file found as the preview finds it.

#include <string_view>

#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "text/text.h"
#include "ui/preview_page.h"

namespace kelvane {

// The check page's file, beside the preview; each run's page replaces the last.
inline constexpr std::string_view kCheckPageName = "pairs.html";

// A run's check page. A picture's local file is the one smart mode measured
// when that exists, else the one the preview finds from `pictures` (the
// picked picture and the dropped page's folder when the run started).
Bytes check_page_file(const ReplaceResult& result, Mode mode, const PreviewPictures& pictures);

// Pane 1's tooltip line on the page's publish check, its slices found as the
// page finds them; empty for a run with nothing to publish.
Text publish_tooltip_line(const ReplaceResult& result, const PreviewPictures& pictures);

}  // namespace kelvane
