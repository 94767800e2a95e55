// Times smart mode from the click to the clipboard for 100 slices of
// 750 x 400 px when every upload was recompressed (pairing by content)
// against the same run when every upload keeps its bytes (pairing by size),
// with the peak memory of each. Each run is a process of its own, so that
// its peak memory is its own; the uploads come from a local server.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/platform/picture_server.h"
#include "../tests/support/sliced_design.h"
#include "engine/replace_command.h"
#include "platform/system_picture_probe.h"

namespace {

using namespace kelvane;

constexpr int kSlices = 100;
constexpr int kRounds = 3;

std::string name(int n) { return "page_" + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n) + ".jpg"; }

// One run's process: smart mode kRounds times; prints the median milliseconds.
int run_child(const std::string& how, const std::filesystem::path& folder, int port) {
    std::string code;
    std::vector<std::string> links;
    for (int n = 1; n <= kSlices; ++n) {
        code += "<tr><td><img src=\"images/" + name(n) + "\" width=\"750\" alt=\"\"></td></tr>\r\n";
        links.push_back("http://127.0.0.1:" + std::to_string(port) + "/" + how + "/" + std::to_string(n));
    }
    std::shuffle(links.begin(), links.end(), std::mt19937(3));
    std::string list;
    for (const std::string& link : links) list += link + "\r\n";
    const Text picture_path((folder / name(1)).string());

    std::vector<double> millis;
    for (int round = 0; round < kRounds; ++round) {
        SystemPictureProbe sizes;
        const auto start = std::chrono::steady_clock::now();
        const ReplaceResult result = run_replace(
            {.code = Text(code), .links = Text(list), .picture_path = picture_path, .mode = Mode::smart}, sizes);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const std::size_t paired = kSlices - result.pictures_without_link();
        if (paired != kSlices) {
            std::fprintf(stderr, "%s: %zu of %d pictures paired\n", how.c_str(), paired, kSlices);
            return 1;
        }
    }
    std::sort(millis.begin(), millis.end());
    std::printf("%.1f\n", millis[kRounds / 2]);
    return 0;
}

struct Figures {
    double millis = 0;
    long peak_kb = 0;
};

// Runs this program again as one run's process.
Figures spawn(const char* self, const std::string& how, const std::filesystem::path& folder, int port) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        const std::string port_text = std::to_string(port);
        ::execl(self, self, "--run", how.c_str(), folder.c_str(), port_text.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {std::atof(text.c_str()), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As in the program: Qt set up before pictures are decoded or drawn.
    const QGuiApplication app(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--run") return run_child(argv[2], argv[3], std::atoi(argv[4]));

    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path folder(pattern);
    // Local files: JPEG quality 92 with metadata; uploads: the same bytes, or recompressed at quality 80.
    std::vector<std::string> same;
    std::vector<std::string> recompressed;
    for (int chunk = 0; chunk < kSlices / 10; ++chunk) {
        const std::vector<QImage> slices = testing::design_slices(750, std::vector<int>(10, 400), 500 + chunk);
        for (const QImage& slice : slices) {
            same.push_back(testing::encode(slice, "jpeg", 92, "slice"));
            recompressed.push_back(testing::reencode(same.back(), {"jpeg q80", "jpeg", 80}));
            std::ofstream(folder / name(static_cast<int>(same.size())), std::ios::binary) << same.back();
        }
    }

    for (const int delay : {0, 50}) {
        testing::PictureServer server(
            [&](std::string_view target) -> std::optional<std::string> {
                const bool recompress = target.rfind("/recompressed/", 0) == 0;
                const int n = std::atoi(std::string(target.substr(target.rfind('/') + 1)).c_str());
                if (n < 1 || n > kSlices) return std::nullopt;
                return recompress ? recompressed[n - 1] : same[n - 1];
            },
            std::chrono::milliseconds(delay));
        const Figures by_size = spawn("/proc/self/exe", "same", folder, server.port());
        const Figures by_content = spawn("/proc/self/exe", "recompressed", folder, server.port());
        if (by_size.millis <= 0 || by_content.millis <= 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::printf("smart mode, %d slices of 750x400 px (JPEG ~%zu KB), server delay %d ms, median of %d runs\n",
                    kSlices, same[0].size() / 1024, delay, kRounds);
        std::printf("  every size matches:        %8.1f ms  peak %6ld MB\n", by_size.millis, by_size.peak_kb / 1024);
        std::printf("  every upload recompressed: %8.1f ms  peak %6ld MB\n", by_content.millis,
                    by_content.peak_kb / 1024);
        std::printf("  ratio:                     %8.2fx\n", by_content.millis / by_size.millis);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
