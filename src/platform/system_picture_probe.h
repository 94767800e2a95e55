#pragma once
// Smart mode's pictures measured for real: a local file's size from the file
// system, the links downloaded together on one thread (a download whose
// announced length pairs stops after its head; other bodies are read, up to
// the picture size cap, and printed), local files decoded with Qt and their
// pixel sizes read from their headers.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/picture_probe.h"
#include "platform/http_get.h"

namespace kelvane {

class SystemPictureProbe final : public PictureProbe {
public:
    // Connections to one host at the same time in measure_links.
    static constexpr std::size_t kMaxTransfers = 16;

    explicit SystemPictureProbe(HttpOptions http_options = {}, std::size_t max_transfers = kMaxTransfers)
        : http_options_(std::move(http_options)), max_transfers_(max_transfers) {}

    std::int64_t local_size(const Text& path) override;
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links,
                                                          const SizeRule& pairs_by_size,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override;
    void wake(const std::atomic<bool>& cancel) override;
    std::optional<PicturePrint> local_print(const Text& path) override;
    std::optional<PixelSize> local_pixel_size(const Text& path) override;

private:
    HttpOptions http_options_;
    std::size_t max_transfers_;
};

}  // namespace kelvane
