#pragma once
// The picture sizes smart mode works with, measured for real: a local file is
// read whole, a link is downloaded, and either goes through the picture box,
// which keeps the last picture measured.
//
// Within a run the measuring lets the application's event loop go on (the
// window keeps painting and hears a close): local files are read one after
// another on a helper thread, and the links are downloaded several at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/picture_sizes.h"
#include "platform/http_get.h"
#include "platform/picture_box.h"

namespace kelvane {

class ConcurrentDownloads;

class MeasuredPictureSizes final : public PictureSizes {
public:
    // Downloads running at the same time in link_sizes.
    static constexpr std::size_t kMaxTransfers = 16;

    // `box` must outlive this object.
    explicit MeasuredPictureSizes(PictureBox& box, HttpOptions http_options = {},
                                  std::size_t max_transfers = kMaxTransfers)
        : box_(box), http_options_(std::move(http_options)), max_transfers_(max_transfers) {}

    std::int64_t local_size(const Text& path) override;
    std::int64_t link_size(const Text& link) override;

    std::int64_t local_size_in_run(const Text& path, const std::function<void()>& show_progress) override;
    // The box ends up holding the last link's body, as after link_size of
    // every link in turn.
    std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& links, const Progress& progress) override;

    // On the thread that measures.
    void stop() override;
    void restart() override { stopped_ = false; }

private:
    PictureBox& box_;
    HttpOptions http_options_;
    std::size_t max_transfers_;
    bool stopped_ = false;
    ConcurrentDownloads* downloads_ = nullptr;  // those link_sizes waits for
};

}  // namespace kelvane
