#include "platform/system_picture_probe.h"

#include "platform/concurrent_downloads.h"
#include "platform/files.h"
#include "platform/picture_header_reader.h"
#include "platform/picture_print_qt.h"

namespace kelvane {

std::int64_t SystemPictureProbe::local_size(const Text& path) { return file_size(path); }

std::optional<std::vector<LinkMeasure>> SystemPictureProbe::measure_links(const TextArray& links,
                                                                         const SizeRule& pairs_by_size,
                                                                         const Progress& progress,
                                                                         const std::atomic<bool>& cancel) {
    HttpOptions options = http_options_;
    options.cancel = &cancel;
    // An announced length that names one picture is the download's size; any
    // other body is read, since what it shows may decide its picture.
    const LengthSuffices pairs_by_length = [&pairs_by_size](std::int64_t announced) {
        return pairs_by_size.settles(announced);
    };
    return measure_links_concurrently(links, options, max_transfers_,
                                      pairs_by_size.empty() ? LengthSuffices() : pairs_by_length, progress,
                                      &pairs_by_size);
}

void SystemPictureProbe::wake(const std::atomic<bool>& cancel) { wake_downloads(cancel); }

std::optional<PicturePrint> SystemPictureProbe::local_print(const Text& path) { return print_of_file(path); }

std::optional<PixelSize> SystemPictureProbe::local_pixel_size(const Text& path) { return pixel_size_of_file(path); }

}  // namespace kelvane
