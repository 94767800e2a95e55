#pragma once
// The real picture sizes with every body read in full: the run's local sizes
// are kept from the downloads, so no announced length settles a size. What
// smart mode measured before it could stop after a head; tests and
// benchmarks compare against it.

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/picture_probe.h"

namespace kelvane::testing {

class FullDownloads final : public PictureProbe {
public:
    explicit FullDownloads(PictureProbe& measured) : measured_(measured) {}

    std::int64_t local_size(const Text& path) override { return measured_.local_size(path); }
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links,
                                                          const SizeRule&,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        return measured_.measure_links(links, {}, progress, cancel);
    }
    std::optional<PicturePrint> local_print(const Text& path) override { return measured_.local_print(path); }

private:
    PictureProbe& measured_;
};

}  // namespace kelvane::testing
