#pragma once
// Smart mode with its content step, for the tests and benchmarks until the
// downloads print their bodies themselves: PrintingPictureSizes downloads
// each link once, whole, several at a time, and hands every body to a
// BodyPrinter as the real downloads will; run_smart_mode runs the three
// steps and then pair_remaining_by_content.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/content_pairing.h"
#include "engine/replace_command.h"
#include "platform/body_printer.h"
#include "platform/http_get.h"
#include "platform/measured_picture_sizes.h"

namespace kelvane::testing {

class PrintingPictureSizes final : public PictureSizes {
public:
    explicit PrintingPictureSizes(HttpOptions options = {}) : options_(std::move(options)) {}

    std::int64_t local_size(const Text& path) override { return files_.local_size(path); }
    std::optional<PicturePrint> local_print(const Text& path) override { return files_.local_print(path); }

    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links,
                                                          const std::vector<std::int64_t>& local_sizes,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        std::vector<LinkMeasure> measures(links.size());
        std::atomic<std::size_t> next{0};
        std::mutex ended_mutex;
        std::size_t ended = 0;
        if (progress) progress(0, links.size());
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < links.size();) {
                if (cancel.load()) continue;
                BodyPrinter printer(local_sizes);
                const Bytes body = http_get(links[i], options_);
                printer.announced(-1);
                printer.take(body.data());
                LinkMeasure& measure = measures[i];
                measure.size = body.size();
                measure.failure = body.empty() ? DownloadFailure::empty_body : DownloadFailure::none;
                measure.http_status = body.empty() ? 0 : 200;
                measure.print = printer.finish(measure);
                const std::lock_guard lock(ended_mutex);
                ++ended;
                if (progress) progress(ended, links.size());
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < std::min<std::size_t>(MeasuredPictureSizes::kMaxTransfers, links.size()); ++t) {
            threads.emplace_back(work);
        }
        for (std::thread& thread : threads) thread.join();
        if (cancel.load()) return std::nullopt;
        return measures;
    }

private:
    HttpOptions options_;
    MeasuredPictureSizes files_;
};

// Smart mode from the code to the result, the content step included.
inline ReplaceResult run_smart_mode(const Text& code, const Text& links, const Text& picture_path,
                                    PictureSizes& sizes) {
    const LocalPictures local =
        find_local_pictures(code, picture_path, [&](const Text& path) { return sizes.local_size(path); });
    const TextArray lines = link_lines(links);
    const std::atomic<bool> never(false);
    const std::optional<std::vector<LinkMeasure>> measures = sizes.measure_links(lines, local.known_sizes(), {}, never);
    ReplaceResult result = pair_by_size(local, lines, *measures);
    pair_remaining_by_content(local, sizes, result);
    return result;
}

}  // namespace kelvane::testing
