#include "platform/measured_picture_sizes.h"

#include "platform/concurrent_downloads.h"
#include "platform/files.h"
#include "text/text_ops.h"

namespace kelvane {

std::int64_t MeasuredPictureSizes::local_size(const Text& path) { return bytes_length(read_file(path)); }

std::optional<std::vector<std::int64_t>> MeasuredPictureSizes::link_sizes(const TextArray& links,
                                                                          const Progress& progress,
                                                                          const std::atomic<bool>& cancel) {
    HttpOptions options = http_options_;
    options.cancel = &cancel;
    return download_lengths(links, options, max_transfers_, progress);
}

}  // namespace kelvane
