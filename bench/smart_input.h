#pragma once
// Input for the smart-mode benchmarks: random picture bytes written as
// page_NN.jpg into a scratch folder and served as /p<n>.jpg, their slice code
// and their links in a shuffled order; and one timed run through the engine.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/platform/picture_server.h"
#include "engine/replace_command.h"

namespace kelvane::bench {

class SmartInput {
public:
    // `count` pictures of min_size to min_size + spread bytes.
    SmartInput(int count, std::size_t min_size, std::size_t spread, std::mt19937& random) {
        for (int n = 1; n <= count; ++n) {
            std::string bytes(min_size + random() % (spread + 1), '\0');
            for (char& byte : bytes) byte = static_cast<char>(random());
            total_bytes += static_cast<std::int64_t>(bytes.size());
            pictures.push_back(std::move(bytes));
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        for (int n = 1; n <= count; ++n) {
            std::ofstream(folder / ("page_" + two_digits(n) + ".jpg"), std::ios::binary) << pictures[n - 1];
        }
    }
    ~SmartInput() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    SmartInput(const SmartInput&) = delete;
    SmartInput& operator=(const SmartInput&) = delete;

    bool ready() const { return !folder.empty(); }

    // What a server gives for "/p<n>.jpg".
    testing::PictureServer::Bodies bodies() const {
        return [this](std::string_view target) -> std::optional<std::string> {
            const int n = std::atoi(std::string(target.substr(std::min<std::size_t>(2, target.size()))).c_str());
            if (n < 1 || n > static_cast<int>(pictures.size())) return std::nullopt;
            return pictures[static_cast<std::size_t>(n - 1)];
        };
    }

    // One table row per picture.
    Text code() const {
        std::string code;
        for (std::size_t n = 1; n <= pictures.size(); ++n) {
            code += "<tr><td><img src=\"images/page_" + two_digits(static_cast<int>(n)) +
                    ".jpg\" width=\"750\" alt=\"\"></td></tr>\r\n";
        }
        return Text(std::move(code));
    }

    // Every picture's link on `server`, shuffled.
    Text links(const testing::PictureServer& server, std::mt19937& random) const {
        std::vector<std::string> links;
        for (std::size_t n = 1; n <= pictures.size(); ++n) links.push_back(server.url("/p" + std::to_string(n) + ".jpg"));
        std::shuffle(links.begin(), links.end(), random);
        std::string list;
        for (const std::string& link : links) list += (list.empty() ? "" : "\r\n") + link;
        return Text(std::move(list));
    }

    Text picture_path() const { return Text((folder / "page_01.jpg").string()); }

    std::vector<std::string> pictures;
    std::int64_t total_bytes = 0;
    std::filesystem::path folder;

private:
    static std::string two_digits(int n) {
        std::string digits = std::to_string(n);
        return n < 10 ? "0" + digits : digits;
    }
};

// One smart run through the engine, click to clipboard without the window.
struct SmartOutcome {
    double millis = 0;
    ReplaceResult result;

    bool same_texts(const SmartOutcome& other) const {
        return result.code == other.result.code && result.links == other.result.links &&
               result.clipboard == other.result.clipboard;
    }
    bool all_paired() const {
        return result.outcome == ReplaceResult::Outcome::replaced && result.pictures_without_link() == 0 &&
               result.links_unused() == 0;
    }
};

inline SmartOutcome run_smart_mode(PictureProbe& sizes, const Text& code, const Text& links, const Text& picture_path) {
    const auto start = std::chrono::steady_clock::now();
    ReplaceResult result =
        run_replace({.code = code, .links = links, .picture_path = picture_path, .mode = Mode::smart}, sizes);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), std::move(result)};
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace kelvane::bench
