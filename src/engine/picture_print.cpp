#include "engine/picture_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kelvane {
namespace {

constexpr int kGrid = PicturePrint::kGrid;

// How much of each pixel along one side falls into each of the grid's cells:
// with the side measured in units of 1/kGrid pixel, pixel p covers
// [p * kGrid, (p + 1) * kGrid) and cell c covers [c * length, (c + 1) * length).
struct Cover {
    int first_cell = 0;
    int weights[kGrid + 1] = {};  // in units; index 0 is first_cell
    int cells = 0;
};

std::vector<Cover> covers(int length) {
    std::vector<Cover> result(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p) {
        const std::int64_t begin = static_cast<std::int64_t>(p) * kGrid;
        const std::int64_t end = begin + kGrid;
        Cover& cover = result[static_cast<std::size_t>(p)];
        cover.first_cell = static_cast<int>(begin / length);
        for (int c = cover.first_cell; c < kGrid; ++c) {
            const std::int64_t cell_begin = static_cast<std::int64_t>(c) * length;
            if (cell_begin >= end) break;
            const std::int64_t cell_end = cell_begin + length;
            const std::int64_t overlap = std::min(end, cell_end) - std::max(begin, cell_begin);
            if (overlap > 0) cover.weights[cover.cells++] = static_cast<int>(overlap);
        }
    }
    return result;
}

}  // namespace

PicturePrint print_of_rgba(int width, int height, const std::uint8_t* rgba, std::size_t stride) {
    PicturePrint print;
    print.width = width;
    print.height = height;
    if (width <= 0 || height <= 0 || rgba == nullptr) return print;

    const std::vector<Cover> across = covers(width);
    const std::vector<Cover> down = covers(height);
    // Sums of colour x weight per cell, and per cell column within one pixel row.
    std::array<double, kGrid * kGrid * 3> sums = {};
    std::array<double, kGrid * 3> row_sums = {};
    for (int y = 0; y < height; ++y) {
        row_sums.fill(0.0);
        const std::uint8_t* pixel = rgba + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const int alpha = pixel[3];
            // Laid over white.
            const double rgb[3] = {(pixel[0] * alpha + 255.0 * (255 - alpha)) / 255.0,
                                   (pixel[1] * alpha + 255.0 * (255 - alpha)) / 255.0,
                                   (pixel[2] * alpha + 255.0 * (255 - alpha)) / 255.0};
            const Cover& cover = across[static_cast<std::size_t>(x)];
            for (int k = 0; k < cover.cells; ++k) {
                double* cell = &row_sums[static_cast<std::size_t>(cover.first_cell + k) * 3];
                const double weight = cover.weights[k];
                cell[0] += rgb[0] * weight;
                cell[1] += rgb[1] * weight;
                cell[2] += rgb[2] * weight;
            }
        }
        const Cover& cover = down[static_cast<std::size_t>(y)];
        for (int k = 0; k < cover.cells; ++k) {
            const std::size_t row = static_cast<std::size_t>(cover.first_cell + k);
            const double weight = cover.weights[k];
            for (std::size_t i = 0; i < row_sums.size(); ++i) sums[row * kGrid * 3 + i] += row_sums[i] * weight;
        }
    }
    // A cell's weights add up to `width` units across and `height` units down.
    const double cell_weight = static_cast<double>(width) * height;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        print.cells[i] = static_cast<std::uint8_t>(std::lround(std::clamp(sums[i] / cell_weight, 0.0, 255.0)));
    }
    return print;
}

double print_distance(const PicturePrint& a, const PicturePrint& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) total += std::abs(int{a.cells[i]} - int{b.cells[i]});
    return static_cast<double>(total) / static_cast<double>(a.cells.size());
}

bool sizes_can_match(int local_width, int local_height, int link_width, int link_height) {
    if (local_width <= 0 || local_height <= 0 || link_width <= 0 || link_height <= 0) return false;
    if (link_width == local_width && link_height == local_height) return true;
    if (link_width > local_width || link_height > local_height) return false;
    // Scaled by link_width / local_width, the height comes within one pixel of
    // link_height; or scaled by the heights, the width within one pixel.
    const std::int64_t lw = local_width, lh = local_height, w = link_width, h = link_height;
    return std::llabs(h * lw - lh * w) <= lw || std::llabs(w * lh - lw * h) <= lh;
}

}  // namespace kelvane
