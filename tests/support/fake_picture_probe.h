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

// The print of a picture of one colour, as a colour bar or a spacer gives.
inline PicturePrint colour_print(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    PicturePrint print{.width = width, .height = height};
    for (std::size_t i = 0; i < print.cells.size(); i += 3) {
        print.cells[i] = red;
        print.cells[i + 1] = green;
        print.cells[i + 2] = blue;
    }
    return print;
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
                                                          const SizeRule& rule,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        {
            const std::lock_guard lock(mutex_);
            rounds.push_back(lines);
        }
        std::vector<LinkMeasure> measures;
        if (progress) progress(0, lines.size());
        for (const Text& link : lines) {
            if (cancel.load()) return std::nullopt;
            measures.push_back(measure_link(link, rule));
            if (progress) progress(measures.size(), lines.size());
        }
        return measures;
    }

    // One link, recorded as asked: its size from `links`, a failure from
    // `failures`, else a failed download (HTTP 404). As the real downloads
    // do, a size that `rule` does not settle has its body printed, from
    // `link_prints`.
    LinkMeasure measure_link(const Text& link, const SizeRule& rule = {}) {
        const std::lock_guard lock(mutex_);
        links_asked.push_back(link);
        if (const auto failed = failures.find(link.bytes()); failed != failures.end()) return failed->second;
        const std::int64_t size = find(links, link);
        if (size <= 0) return {.size = 0, .failure = DownloadFailure::http_status, .http_status = 404};
        LinkMeasure measure{.size = size, .failure = DownloadFailure::none, .http_status = 200};
        if (const auto body = link_prints.find(link.bytes()); body != link_prints.end() && !rule.settles(size)) {
            measure.print = body->second;
            measure.not_a_picture = !body->second;
        }
        return measure;
    }

    std::optional<PicturePrint> local_print(const Text& path) override {
        const std::lock_guard lock(mutex_);
        local_prints_asked.push_back(path);
        const auto it = local_prints.find(path.bytes());
        if (it == local_prints.end()) return std::nullopt;
        return it->second;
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
    // Local path -> what the file shows; others do not decode.
    std::map<std::string, PicturePrint> local_prints;
    // Link -> what its body shows, nothing for a body that is no picture;
    // others are never printed.
    std::map<std::string, std::optional<PicturePrint>> link_prints;
    std::vector<Text> local_paths_asked;
    std::vector<Text> links_asked;
    std::vector<Text> local_prints_asked;
    std::vector<TextArray> rounds;  // the links of each measure_links

private:
    static std::int64_t find(const std::map<std::string, std::int64_t>& table, const Text& key) {
        const auto it = table.find(key.bytes());
        return it == table.end() ? 0 : it->second;
    }

    std::mutex mutex_;
};

}  // namespace kelvane::testing
