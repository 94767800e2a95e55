// Measures picture-print distances on slices of synthetic designs: each
// slice's local file against its uploads re-encoded every way a picture space
// may (same picture), and against the uploads of every other slice (distinct
// pictures). Content pairing's threshold must lie between the two.

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/sliced_design.h"
#include "engine/content_pairing.h"
#include "engine/picture_print.h"
#include "platform/picture_print_qt.h"

namespace {

using namespace kelvane;

// Designs 0-3 have slices of random heights, 4-5 slices 250 px high, 6-7 100 px high.
constexpr int kDesigns = 8;
constexpr int kSlices = 24;
constexpr int kWidth = 750;

struct Spread {
    double lowest = 1e9;
    double highest = 0;
    std::vector<double> all;
    void add(double d) {
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
        all.push_back(d);
    }
    double percentile(double p) {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[static_cast<std::size_t>(p * (all.size() - 1))];
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::map<std::string, Spread> same;     // by re-encoding
    Spread same_all;
    Spread distinct;                        // any upload against another slice's local file
    Spread distinct_matching;               // the same, when their pixel sizes can match
    Spread distinct_locals;                 // local files of two slices
    std::string closest_distinct;
    for (int design = 0; design < kDesigns; ++design) {
        std::mt19937 random(1000 + design);
        std::vector<int> heights;
        for (int i = 0; i < kSlices; ++i) {
            heights.push_back(design < 4 ? std::uniform_int_distribution<int>(60, 700)(random) : design < 6 ? 250 : 100);
        }
        const std::vector<QImage> slices = testing::design_slices(kWidth, heights, 77 + design);

        std::vector<std::string> files;
        std::vector<PicturePrint> locals;
        for (int i = 0; i < kSlices; ++i) {
            files.push_back(i % 2 == 0 ? testing::encode(slices[i], "jpeg", 92, "slice")
                                       : testing::encode(slices[i], "png", -1, "slice"));
            locals.push_back(*print_of_bytes(files.back()));
        }
        for (int i = 0; i < kSlices; ++i) {
            for (int j = i + 1; j < kSlices; ++j) distinct_locals.add(print_distance(locals[i], locals[j]));
        }
        for (const testing::Reencoding& how : testing::reencodings()) {
            for (int i = 0; i < kSlices; ++i) {
                const std::optional<PicturePrint> upload = print_of_bytes(testing::reencode(files[i], how));
                if (!upload) {
                    std::fprintf(stderr, "%s does not decode\n", how.name.c_str());
                    return 1;
                }
                const double d = print_distance(locals[i], *upload);
                same[how.name].add(d);
                same_all.add(d);
                for (int j = 0; j < kSlices; ++j) {
                    if (j == i) continue;
                    const double other = print_distance(locals[j], *upload);
                    if (other < distinct.lowest) {
                        closest_distinct = "design " + std::to_string(design) + ", upload of slice " +
                                           std::to_string(i) + " (" + how.name + ") vs slice " + std::to_string(j);
                    }
                    distinct.add(other);
                    if (sizes_can_match(locals[j].width, locals[j].height, upload->width, upload->height)) {
                        distinct_matching.add(other);
                    }
                }
            }
        }
    }

    std::printf("print distance (mean absolute difference of 16x16 cell colours, 0-255)\n");
    std::printf("%d designs x %d slices %d px wide (4 of heights 60-700 px, 2 of 250 px, 2 of 100 px);\n"
                "local files JPEG q92 or PNG with metadata\n\n",
                kDesigns, kSlices, kWidth);
    std::printf("same slice, upload re-encoded as   max      p99      median\n");
    for (const testing::Reencoding& how : testing::reencodings()) {
        Spread& s = same[how.name];
        std::printf("  %-26s %7.3f  %7.3f  %7.3f\n", how.name.c_str(), s.highest, s.percentile(0.99),
                    s.percentile(0.5));
    }
    std::printf("  %-26s %7.3f  %7.3f  %7.3f\n", "all", same_all.highest, same_all.percentile(0.99),
                same_all.percentile(0.5));
    std::printf("\ndistinct slices                    min      p1       median\n");
    std::printf("  %-26s %7.3f  %7.3f  %7.3f\n", "upload vs other local", distinct.lowest, distinct.percentile(0.01),
                distinct.percentile(0.5));
    std::printf("  %-26s %7.3f  %7.3f  %7.3f\n", "  of sizes that can match", distinct_matching.lowest,
                distinct_matching.percentile(0.01), distinct_matching.percentile(0.5));
    std::printf("  %-26s %7.3f  %7.3f  %7.3f\n", "local vs other local", distinct_locals.lowest,
                distinct_locals.percentile(0.01), distinct_locals.percentile(0.5));
    std::printf("  closest: %s\n", closest_distinct.c_str());
    int below = 0;
    for (const double d : distinct_matching.all) below += d < kContentThreshold ? 1 : 0;
    std::printf("  distinct pairs of matching sizes below the threshold: %d of %zu\n", below,
                distinct_matching.all.size());
    std::printf("\nthreshold in use: %.1f (ambiguity margin %.1f)\n", kContentThreshold, kContentMargin);
    return 0;
}
