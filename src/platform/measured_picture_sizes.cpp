#include "platform/measured_picture_sizes.h"

#include <algorithm>

#include "platform/concurrent_downloads.h"
#include "platform/files.h"
#include "text/text_ops.h"

namespace kelvane {

std::int64_t MeasuredPictureSizes::local_size(const Text& path) { return bytes_length(read_file(path)); }

std::optional<std::vector<LinkMeasure>> MeasuredPictureSizes::measure_links(
    const TextArray& links, const std::vector<std::int64_t>& local_sizes, const Progress& progress,
    const std::atomic<bool>& cancel) {
    HttpOptions options = http_options_;
    options.cancel = &cancel;
    // An announced length that can pair with a local picture is its size;
    // any other body is read, since its bytes may be needed for more than
    // their count.
    std::vector<std::int64_t> wanted = local_sizes;
    std::sort(wanted.begin(), wanted.end());
    const LengthSuffices pairs_by_length = [&wanted](std::int64_t announced) {
        return std::binary_search(wanted.begin(), wanted.end(), announced) ||
               std::binary_search(wanted.begin(), wanted.end(), announced + kUploadSizeFallback);
    };
    return measure_links_concurrently(links, options, max_transfers_,
                                      wanted.empty() ? LengthSuffices() : pairs_by_length, progress, &local_sizes);
}

}  // namespace kelvane
