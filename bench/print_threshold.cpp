// Measures picture-print distances on slices of synthetic designs and on
// section headers of one template (one header band and layout, each with its
// own title and text drawn by Qt): each slice's local file against its
// uploads re-encoded every way a picture space may (same picture), and
// against the uploads of every other slice (distinct pictures), at the coarse
// grain and the fine one. Content pairing's thresholds must lie between the
// two. Then pairs each set of uploads with the local files as a run does,
// counting false pairs (an upload paired with another slice) and uploads
// left uncertain, and each upload alone among the other slices, where any
// pair is false.

#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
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

// Every way a picture space may change an upload.
std::vector<testing::Reencoding> ways() {
    std::vector<testing::Reencoding> all = testing::reencodings();
    for (const testing::Reencoding& how : testing::detail_width_reencodings()) all.push_back(how);
    return all;
}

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

// A set of slices as local files (JPEG q92 or PNG with metadata), with their prints.
struct Slices {
    std::string name;
    std::vector<std::string> files;
    std::vector<PicturePrint> locals;
};

Slices slices_of(const std::string& name, const std::vector<QImage>& images) {
    Slices set{name, {}, {}};
    for (std::size_t i = 0; i < images.size(); ++i) {
        set.files.push_back(i % 2 == 0 ? testing::encode(images[i], "jpeg", 92, "slice")
                                       : testing::encode(images[i], "png", -1, "slice"));
        set.locals.push_back(*print_of_bytes(set.files.back()));
    }
    return set;
}

std::vector<Slices> designs() {
    std::vector<Slices> sets;
    for (int design = 0; design < kDesigns; ++design) {
        std::mt19937 random(1000 + design);
        std::vector<int> heights;
        for (int i = 0; i < kSlices; ++i) {
            heights.push_back(design < 4 ? std::uniform_int_distribution<int>(60, 700)(random) : design < 6 ? 250 : 100);
        }
        sets.push_back(slices_of("design " + std::to_string(design), testing::design_slices(kWidth, heights, 77 + design)));
    }
    return sets;
}

const QStringList kTitles = {
    QStringLiteral("售后服务"), QStringLiteral("物流说明"), QStringLiteral("尺码说明"), QStringLiteral("产品参数"),
    QStringLiteral("洗涤说明"), QStringLiteral("模特展示"), QStringLiteral("细节展示"), QStringLiteral("温馨提示"),
    QStringLiteral("品牌故事"), QStringLiteral("购物须知"),
};

// Templates of section headers: 10 titles each, at heights detail pages use;
// half with a body line of their own, half with one body line for all.
std::vector<Slices> templates() {
    std::vector<Slices> sets;
    const std::vector<QString> titles(kTitles.begin(), kTitles.end());
    std::uint32_t seed = 300;
    for (const int height : {137, 138, 120, 200, 300}) {
        for (const bool same_body : {false, true}) {
            sets.push_back(slices_of("template 750x" + std::to_string(height) + (same_body ? " same body" : ""),
                                     testing::template_slices(kWidth, height, titles, ++seed, same_body)));
        }
    }
    // Slices of 750 x 138 and 750 x 137 px of one template side by side.
    std::vector<QImage> mixed = testing::template_slices(kWidth, 138, {titles.begin(), titles.begin() + 5}, 400);
    for (const QImage& slice : testing::template_slices(kWidth, 137, {titles.begin() + 5, titles.end()}, 400)) {
        mixed.push_back(slice);
    }
    sets.push_back(slices_of("template 750x138 and 750x137", mixed));
    return sets;
}

struct Figures {
    std::map<std::string, Spread> same_coarse;  // by re-encoding
    std::map<std::string, Spread> same_fine;
    Spread same_coarse_all, same_fine_all;
    Spread distinct_coarse, distinct_fine;  // uploads against other slices of matching pixel sizes
    Spread distinct_fine_close;  // the same, where the coarse prints lie below the threshold
    std::string closest;
    int false_pairs = 0;
    int uncertain = 0;
    int paired = 0;
    int uploads = 0;
    // An upload paired with another slice when its own is not among the
    // pictures: at the slices' width, and scaled to another.
    int false_alone = 0;
    int false_alone_scaled = 0;
};

std::vector<std::optional<PicturePrint>> optional_prints(const std::vector<PicturePrint>& prints) {
    return {prints.begin(), prints.end()};
}

void measure(const std::vector<Slices>& sets, Figures& f) {
    for (const Slices& set : sets) {
        const std::size_t n = set.files.size();
        for (const testing::Reencoding& how : ways()) {
            std::vector<PicturePrint> uploads;
            for (std::size_t i = 0; i < n; ++i) {
                const std::optional<PicturePrint> upload = print_of_bytes(testing::reencode(set.files[i], how));
                if (!upload) {
                    std::fprintf(stderr, "%s does not decode\n", how.name.c_str());
                    std::exit(1);
                }
                uploads.push_back(*upload);
                const double coarse = print_distance(set.locals[i], *upload);
                const double fine = fine_distance(set.locals[i], *upload);
                f.same_coarse[how.name].add(coarse);
                f.same_fine[how.name].add(fine);
                f.same_coarse_all.add(coarse);
                f.same_fine_all.add(fine);
                for (std::size_t j = 0; j < n; ++j) {
                    if (j == i || !sizes_can_match(set.locals[j].width, set.locals[j].height, upload->width,
                                                   upload->height)) {
                        continue;
                    }
                    const double other = print_distance(set.locals[j], *upload);
                    const double other_fine = fine_distance(set.locals[j], *upload);
                    if (other < f.distinct_coarse.lowest) {
                        f.closest = set.name + ", upload of slice " + std::to_string(i) + " (" + how.name +
                                    ") vs slice " + std::to_string(j);
                    }
                    f.distinct_coarse.add(other);
                    f.distinct_fine.add(other_fine);
                    if (other < kContentThreshold) f.distinct_fine_close.add(other_fine);
                }
            }
            // Every upload against every local file, as a run pairs them.
            const ContentPairing all = pair_by_content(optional_prints(set.locals), optional_prints(uploads));
            f.uploads += static_cast<int>(n);
            for (const ContentPairing::Pair& pair : all.pairs) {
                ++(pair.picture == pair.link ? f.paired : f.false_pairs);
            }
            f.uncertain += static_cast<int>(all.uncertain_links.size());
            // Each upload alone among the other slices: it must pair with none.
            for (std::size_t i = 0; i < n; ++i) {
                std::vector<std::optional<PicturePrint>> others;
                for (std::size_t j = 0; j < n; ++j) {
                    if (j != i) others.push_back(set.locals[j]);
                }
                const ContentPairing alone = pair_by_content(others, {uploads[i]});
                for (const ContentPairing::Pair& pair : alone.pairs) {
                    const std::size_t j = pair.picture < i ? pair.picture : pair.picture + 1;
                    std::printf("  false pair alone: %s, upload of slice %zu (%s) with slice %zu, fine %.2f "
                                "(its own slice: %.2f)\n",
                                set.name.c_str(), i, how.name.c_str(), j, fine_distance(set.locals[j], uploads[i]),
                                fine_distance(set.locals[i], uploads[i]));
                }
                (uploads[i].width == set.locals[i].width ? f.false_alone : f.false_alone_scaled) +=
                    static_cast<int>(alone.pairs.size());
            }
        }
    }
}

void report(const char* title, Figures& f) {
    std::printf("\n== %s ==\n", title);
    std::printf("same slice, upload re-encoded as   coarse max   p99    | fine max   p99    median\n");
    for (const testing::Reencoding& how : ways()) {
        Spread& c = f.same_coarse[how.name];
        Spread& fine = f.same_fine[how.name];
        std::printf("  %-30s %7.3f  %7.3f | %7.3f  %7.3f  %7.3f\n", how.name.c_str(), c.highest, c.percentile(0.99),
                    fine.highest, fine.percentile(0.99), fine.percentile(0.5));
    }
    std::printf("  %-30s %7.3f  %7.3f | %7.3f  %7.3f  %7.3f\n", "all", f.same_coarse_all.highest,
                f.same_coarse_all.percentile(0.99), f.same_fine_all.highest, f.same_fine_all.percentile(0.99),
                f.same_fine_all.percentile(0.5));
    std::printf("distinct slices of sizes that can match  min    p1     median\n");
    std::printf("  %-30s %7.3f  %7.3f  %7.3f\n", "coarse", f.distinct_coarse.lowest, f.distinct_coarse.percentile(0.01),
                f.distinct_coarse.percentile(0.5));
    std::printf("  %-30s %7.3f  %7.3f  %7.3f\n", "fine", f.distinct_fine.lowest, f.distinct_fine.percentile(0.01),
                f.distinct_fine.percentile(0.5));
    std::printf("  %-30s %7.3f  %7.3f  %7.3f  (%zu pairs)\n", "fine, coarse below threshold",
                f.distinct_fine_close.lowest, f.distinct_fine_close.percentile(0.01),
                f.distinct_fine_close.percentile(0.5), f.distinct_fine_close.all.size());
    std::printf("  closest coarse: %s\n", f.closest.c_str());
    int below = 0;
    for (const double d : f.distinct_coarse.all) below += d < kContentThreshold ? 1 : 0;
    std::printf("  distinct pairs below the coarse threshold: %d of %zu\n", below, f.distinct_coarse.all.size());
    std::printf("pairing every upload with every slice: %d of %d paired right, %d false pairs, %d uncertain\n",
                f.paired, f.uploads, f.false_pairs, f.uncertain);
    std::printf("each upload alone among the other slices: %d false pairs at their width, %d scaled\n",
                f.false_alone, f.false_alone_scaled);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::printf("print distances, 0-255: coarse = mean absolute difference of 16x16 cell colours;\n"
                "fine = mean absolute difference of the 2%% of 128x32 cells whose lightness differs most\n");
    std::printf("local files JPEG q92 or PNG with metadata; uploads re-encoded every way listed\n");
    Figures by_design;
    measure(designs(), by_design);
    std::printf("\n%d designs x %d slices %d px wide (4 of heights 60-700 px, 2 of 250 px, 2 of 100 px)", kDesigns,
                kSlices, kWidth);
    report("synthetic designs", by_design);
    Figures by_template;
    measure(templates(), by_template);
    report("template slices (10 titles each, 750 px wide, 120-300 px high, text by Qt)", by_template);
    std::printf("\nthresholds in use: coarse %.1f (margin %.1f); fine %.1f at the same width, %.1f scaled "
                "within a fifth, %.1f further (a rival within %.1f x + %.1f); a scaled copy within %.2f (a fifth) "
                "or %.2f (further) of the nearest look-alike's fine distance\n",
                kContentThreshold, kContentMargin, kFineSameWidth, kFineRescaled, kFineScaled, kFineRatio, kFineSlack,
                kLookAlikeShareRescaled, kLookAlikeShareScaled);
    return 0;
}
