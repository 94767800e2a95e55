#pragma once
// Every status message the replacement engine shows in pane 1 of the status
// bar, and the details of a result shown in its tooltip.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/link_cleaning.h"
#include "engine/replace_result.h"
#include "text/text.h"

namespace kelvane {

// The slice code holds no picture reference: no img src, background, image
// input or CSS url() naming a local file.
Text message_code_not_recognised();
// The link list holds no "http:" or "https:", nor a protocol-relative link.
Text message_links_not_recognised();
// The link list is empty or blank: nothing was pasted yet.
Text message_links_missing();
// `message` after the word that `lines`, lines of the list without a link,
// were not used and stay in the link box: the first named by its number and
// first characters. `message` itself when there are none.
Text message_with_lines_without_link(const Text& message, const std::vector<LinkLine>& lines);
// A run has ended and the code is on the clipboard: "替换完成并已复制..." when
// every picture took a link and every link a picture; otherwise the counts
// of what did not, of the pictures paired by content, and of the references
// sequence mode left as they are. Before that, each ending in "；", come the
// pictures that are links already (and the lines set aside because the code
// holds them), then the downloads that failed with their reasons, then the
// pictures whose pixels do not fit the width and height the code gives them.
//
// Sequence mode's: when the links and the pictures differ in number, it
// names both numbers before the counts. Pictures whose line was empty are
// counted first, before "替换"; `blank_lines_skipped` empty lines that were
// read as separators between the links are named after it. It warns when
// the links number the img srcs and the other references together, as if
// the backgrounds had been uploaded among them, and says so when every img
// src was a link already and took its line in order.
Text message_sequence_done(const ReplaceResult& result, std::size_t blank_lines_skipped = 0);
// Smart mode's: it warns when some picture was measured under a name built
// from its number (its own file missing), and says so plainly when no
// picture took a link.
Text message_smart_done(const ReplaceResult& result);
// Smart mode found no local file of the code's pictures (or the code has
// none, its pictures being links already): nothing was downloaded.
Text message_no_local_pictures(const ReplaceResult& result);
// The picked picture's folder holds `own` of the code's `total` pictures by
// their own names and `by_number` more only by a name with the same number.
Text message_pictures_found_by_number(std::size_t own, std::size_t by_number, std::size_t total);
// A run could not be started (no thread to be had): nothing changed.
Text message_run_not_started();
// A run stopped on an unexpected error, `what` in its own words: nothing changed.
Text message_run_failed(const Text& what);
// Smart mode is reading the `number`-th of the code's `total` local pictures.
Text message_reading_local_pictures(std::int64_t number, std::int64_t total);
// Smart mode has measured `done` of `total` links.
Text message_downloading_pictures(std::int64_t done, std::int64_t total);
// Smart mode has downloaded again `done` of `total` links whose size equals
// another's, to compare what they show.
Text message_downloading_to_compare(std::int64_t done, std::int64_t total);

// One line per line of the list without a link, per picture that kept its
// src, per link that took no picture and per reference sequence mode left,
// with the reason; pictures used several times and pictures paired by
// content are named too. At most 20 lines, then "…". Empty when there is
// nothing to say.
Text result_details(const ReplaceResult& result);
// Every line of result_details, none left out.
std::vector<Text> result_detail_lines(const ReplaceResult& result);

// The reasons result_details gives: why a picture kept its src, why a link
// took no picture, and why sequence mode left a reference as it is.
Text unpaired_reason(PictureUnpaired reason);
// The reason `picture` of `result` kept its src; a picture no download
// matched while some downloads failed names their reasons.
Text unpaired_reason(const ReplaceResult& result, const PictureAccount& picture);
Text unused_reason(const LinkAccount& link);
Text reference_left_reason();

// "代码写 750×300，图片是 750×420": the code's size and the picture's.
Text size_mismatch_text(const SizeMismatch& mismatch);

// A failed download in a few words: "HTTP 404", "连接超时"...
Text download_failure_text(const LinkMeasure& measure);

}  // namespace kelvane
