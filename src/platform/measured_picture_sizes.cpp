#include "platform/measured_picture_sizes.h"

#include "platform/concurrent_downloads.h"
#include "platform/files.h"
#include "text/text_ops.h"

namespace kelvane {

std::int64_t MeasuredPictureSizes::local_size(const Text& path) { return bytes_length(read_file(path)); }

std::optional<std::vector<LinkMeasure>> MeasuredPictureSizes::measure_links(
    const TextArray& links, const std::vector<std::int64_t>& /*local_sizes*/, const Progress& progress,
    const std::atomic<bool>& cancel) {
    HttpOptions options = http_options_;
    options.cancel = &cancel;
    const std::optional<std::vector<std::int64_t>> lengths = download_lengths(links, options, max_transfers_, progress);
    if (!lengths) return std::nullopt;
    std::vector<LinkMeasure> measures;
    measures.reserve(lengths->size());
    for (const std::int64_t length : *lengths) {
        measures.push_back({.size = length,
                            .failure = length > 0 ? DownloadFailure::none : DownloadFailure::empty_body,
                            .http_status = 0});
    }
    return measures;
}

}  // namespace kelvane
