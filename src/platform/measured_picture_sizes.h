#pragma once
// The picture sizes smart mode works with, measured for real: a local file is
// read whole, the links are downloaded together on one thread. A download whose
// announced length can pair with one of the run's local pictures stops after
// its head; every other body is read in full.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/picture_sizes.h"
#include "platform/http_get.h"

namespace kelvane {

class MeasuredPictureSizes final : public PictureSizes {
public:
    // Connections to one host at the same time in measure_links.
    static constexpr std::size_t kMaxTransfers = 16;

    explicit MeasuredPictureSizes(HttpOptions http_options = {}, std::size_t max_transfers = kMaxTransfers)
        : http_options_(std::move(http_options)), max_transfers_(max_transfers) {}

    std::int64_t local_size(const Text& path) override;
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links,
                                                          const SizeRule& pairs_by_size,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override;
    // Defined in picture_print_qt.cpp.
    std::optional<PicturePrint> local_print(const Text& path) override;

private:
    HttpOptions http_options_;
    std::size_t max_transfers_;
};

}  // namespace kelvane
