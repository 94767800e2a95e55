#pragma once
// What smart mode learns of pictures from outside the engine: the size of a
// local file, the size (or the failure) of each uploaded link's download with
// a print of what it shows, and a print of a local file. Implementations are
// called from a run's threads, never the window's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/link_measure.h"
#include "engine/picture_print.h"
#include "engine/pixel_size.h"
#include "engine/size_rule.h"
#include "text/text.h"

namespace kelvane {

class PictureProbe {
public:
    // Hears that `done` of `total` measurements have ended; calls never overlap.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    virtual ~PictureProbe() = default;

    // Size of the local file `path`; 0 when it is missing, empty or unreadable.
    virtual std::int64_t local_size(const Text& path) = 0;

    // Every link measured, in the order of `links`, whatever the order in
    // which the downloads end. `pairs_by_size` knows the run's local picture
    // sizes: a download whose announced length it pairs need not be read, one
    // whose size it does not pair is printed. `progress` hears 0 first, then
    // every change. Nothing when `cancel` turned true before every link was
    // measured.
    virtual std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links,
                                                                  const SizeRule& pairs_by_size,
                                                                  const Progress& progress,
                                                                  const std::atomic<bool>& cancel) = 0;

    // Told, from any thread, that a `cancel` given to measure_links has just
    // turned true, so that measurements waiting on the network give up now.
    virtual void wake(const std::atomic<bool>& /*cancel*/) {}

    // What the local file `path` shows; nothing when it is missing or does
    // not decode, and from implementations that cannot decode pictures.
    // Asked only for pictures no download matched by size, from several
    // threads at once.
    virtual std::optional<PicturePrint> local_print(const Text& /*path*/) { return std::nullopt; }

    // The width and height of the local picture file `path` as a browser
    // shows it, read from its header without decoding it; nothing when it is
    // missing or no picture, and from implementations that cannot read
    // pictures. Asked only for pictures whose code gives both.
    virtual std::optional<PixelSize> local_pixel_size(const Text& /*path*/) { return std::nullopt; }
};

}  // namespace kelvane
