#pragma once
// The check page's section "发布前检查" and pane 1's line about it: one
// summary line per platform, the details folded beneath.

#include <string>
#include <string_view>
#include <vector>

#include "engine/check_page.h"
#include "engine/publish_check.h"
#include "text/text.h"

namespace kelvane {

// The run's local slices as `find_slice` finds them: each picture, then each
// reference left, once.
std::vector<SliceFacts> slice_facts(const ReplaceResult& result, const LocalSliceFinder& find_slice);

// The section's HTML: empty for a run with nothing to publish. Every text
// taken from the run is HTML-escaped; no script.
std::string publish_section(const PublishCheck& check);
// The CSS the section's classes need.
std::string_view publish_section_style();

// Pane 1's tooltip line: how many points the check has, which platform each
// leaves refused (✗), doubtful (⚠) or ready (✓), and the slices not checked.
Text publish_check_line(const PublishCheck& check);

}  // namespace kelvane
