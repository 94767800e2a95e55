#pragma once
// In-memory picture sizes from tables, with a record of what was measured.
// Shared by the tests and the benchmarks.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/picture_probe.h"
#include "engine/size_rule.h"
#include "text/encoding.h"

namespace kelvane::testing {

// UTF-8 texts of a test table as Text values.
inline std::vector<Text> texts(const std::vector<std::string>& utf8) {
    std::vector<Text> result;
    for (const auto& s : utf8) result.push_back(text_from_utf8(s));
    return result;
}

class FakePictureProbe : public PictureProbe {
public:
    std::int64_t local_size(const Text& path) override {
        const std::lock_guard lock(mutex_);
        local_paths_asked.push_back(path);
        return find(local, path);
    }

    // One link after another, in line order, reporting after each.
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines,
                                                          const SizeRule&,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        std::vector<LinkMeasure> measures;
        if (progress) progress(0, lines.size());
        for (const Text& link : lines) {
            if (cancel.load()) return std::nullopt;
            measures.push_back(measure_link(link));
            if (progress) progress(measures.size(), lines.size());
        }
        return measures;
    }

    // One link, recorded as asked: its size from `links`, a failure from
    // `failures`, else a failed download (HTTP 404).
    LinkMeasure measure_link(const Text& link) {
        const std::lock_guard lock(mutex_);
        links_asked.push_back(link);
        if (const auto failed = failures.find(link.bytes()); failed != failures.end()) return failed->second;
        const std::int64_t size = find(links, link);
        if (size > 0) return {.size = size, .failure = DownloadFailure::none, .http_status = 200};
        return {.size = 0, .failure = DownloadFailure::http_status, .http_status = 404};
    }

    std::optional<PixelSize> local_pixel_size(const Text& path) override {
        const std::lock_guard lock(mutex_);
        const auto it = pixel_sizes.find(path.bytes());
        if (it == pixel_sizes.end()) return std::nullopt;
        return it->second;
    }

    std::map<std::string, std::int64_t> local;  // local path -> size; others are missing
    std::map<std::string, PixelSize> pixel_sizes;  // local path -> its pixels; others read as no picture
    std::map<std::string, std::int64_t> links;  // link -> size; others fail to download
    std::map<std::string, LinkMeasure> failures;  // link -> how its download fails
    std::vector<Text> local_paths_asked;
    std::vector<Text> links_asked;

private:
    static std::int64_t find(const std::map<std::string, std::int64_t>& table, const Text& key) {
        const auto it = table.find(key.bytes());
        return it == table.end() ? 0 : it->second;
    }

    std::mutex mutex_;
};

}  // namespace kelvane::testing
