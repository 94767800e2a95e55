#pragma once
// The check page of a run: every picture of the code beside the picture its
// link shows, how the two were paired or why they were not, then the links
// no picture took. Plain HTML and CSS in UTF-8, no script; the links are the
// pictures' sources, so nothing is downloaded for it.

#include <functional>
#include <optional>
#include <string>

#include "engine/picture_header.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// A picture's local file as the page shows it.
struct LocalSlice {
    Text path;        // the file
    std::string url;  // its "file:" URL, every character that needs it percent-encoded
    std::optional<PictureHeader> header = {};  // what its header says; none when not read
};

// Finds the local file of a picture of the result; none when it is not found.
using LocalSliceFinder = std::function<std::optional<LocalSlice>(const PictureAccount&)>;

// The page's bytes for `result`, a run in `mode`: one row per picture in code
// order (then the references sequence mode left), then one per unused link.
// Every text taken from the run is HTML-escaped.
std::string check_page(const ReplaceResult& result, Mode mode, const LocalSliceFinder& find_slice);

// True when `result` has pictures or links to show: a run that replaced, or
// that was refused after it had found pictures. Never for a cancelled or failed run.
bool has_check_page(const ReplaceResult& result);

}  // namespace kelvane
