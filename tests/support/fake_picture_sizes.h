#pragma once
// In-memory picture sizes from tables, with a record of what was measured.
// Shared by the tests and the benchmarks.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/picture_sizes.h"
#include "text/encoding.h"

namespace kelvane::testing {

// UTF-8 texts of a test table as Text values.
inline std::vector<Text> texts(const std::vector<std::string>& utf8) {
    std::vector<Text> result;
    for (const auto& s : utf8) result.push_back(text_from_utf8(s));
    return result;
}

class FakePictureSizes : public PictureSizes {
public:
    std::int64_t local_size(const Text& path) override {
        const std::lock_guard lock(mutex_);
        local_paths_asked.push_back(path);
        return find(local, path);
    }

    // One link after another, in line order, reporting after each.
    std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& lines, const Progress& progress,
                                                        const std::atomic<bool>& cancel) override {
        std::vector<std::int64_t> sizes;
        if (progress) progress(0, lines.size());
        for (const Text& link : lines) {
            if (cancel.load()) return std::nullopt;
            sizes.push_back(link_size(link));
            if (progress) progress(sizes.size(), lines.size());
        }
        return sizes;
    }

    // The size of one link, recorded as asked.
    std::int64_t link_size(const Text& link) {
        const std::lock_guard lock(mutex_);
        links_asked.push_back(link);
        return find(links, link);
    }

    std::map<std::string, std::int64_t> local;  // local path -> size; others are missing
    std::map<std::string, std::int64_t> links;  // link -> size; others fail to download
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
