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
    std::uint16_t first_cell = 0;
    std::uint16_t cells = 0;
    std::uint16_t weights[kGrid] = {};  // in units; index 0 is first_cell
};

std::vector<Cover> covers(int length) {
    std::vector<Cover> result(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p) {
        const std::int64_t begin = static_cast<std::int64_t>(p) * kGrid;
        const std::int64_t end = begin + kGrid;
        Cover& cover = result[static_cast<std::size_t>(p)];
        cover.first_cell = static_cast<std::uint16_t>(begin / length);
        for (int c = cover.first_cell; c < kGrid; ++c) {
            const std::int64_t cell_begin = static_cast<std::int64_t>(c) * length;
            if (cell_begin >= end) break;
            const std::int64_t cell_end = cell_begin + length;
            const std::int64_t overlap = std::min(end, cell_end) - std::max(begin, cell_begin);
            if (overlap > 0) cover.weights[cover.cells++] = static_cast<std::uint16_t>(overlap);
        }
    }
    return result;
}

}  // namespace

PicturePrint print_of_pixels(int width, int height, const std::uint8_t* pixels, std::size_t stride,
                             PixelOrder order) {
    PicturePrint print;
    print.width = width;
    print.height = height;
    if (width <= 0 || height <= 0 || pixels == nullptr) return print;
    const int red = order == PixelOrder::rgba ? 0 : 2;
    const int blue = 2 - red;

    const std::vector<Cover> across = covers(width);
    const std::vector<Cover> down = covers(height);
    // Sums of colour x weight per cell, and per cell column within one pixel row.
    std::array<std::uint64_t, kGrid * kGrid * 3> sums = {};
    std::array<std::uint64_t, kGrid * 3> row_sums = {};
    for (int y = 0; y < height; ++y) {
        row_sums.fill(0);
        const std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * stride;
        // Runs of pixels wholly inside one cell add up here first.
        std::uint32_t run_r = 0, run_g = 0, run_b = 0;
        std::size_t run_cell = 0;
        for (int x = 0; x < width; ++x, pixel += 4) {
            std::uint32_t r = pixel[red], g = pixel[1], b = pixel[blue];
            if (const std::uint32_t alpha = pixel[3]; alpha != 255) {
                // Laid over white, in 255ths rounded down.
                r = (r * alpha + 255 * (255 - alpha)) / 255;
                g = (g * alpha + 255 * (255 - alpha)) / 255;
                b = (b * alpha + 255 * (255 - alpha)) / 255;
            }
            const Cover& cover = across[static_cast<std::size_t>(x)];
            if (cover.cells == 1) {
                if (cover.first_cell != run_cell) {
                    std::uint64_t* cell = &row_sums[run_cell * 3];
                    cell[0] += std::uint64_t{run_r} * kGrid;
                    cell[1] += std::uint64_t{run_g} * kGrid;
                    cell[2] += std::uint64_t{run_b} * kGrid;
                    run_r = run_g = run_b = 0;
                    run_cell = cover.first_cell;
                }
                run_r += r;
                run_g += g;
                run_b += b;
                continue;
            }
            std::uint64_t* cell = &row_sums[static_cast<std::size_t>(cover.first_cell) * 3];
            for (int k = 0; k < cover.cells; ++k, cell += 3) {
                const std::uint32_t weight = cover.weights[k];
                cell[0] += r * weight;
                cell[1] += g * weight;
                cell[2] += b * weight;
            }
        }
        std::uint64_t* last = &row_sums[run_cell * 3];
        last[0] += std::uint64_t{run_r} * kGrid;
        last[1] += std::uint64_t{run_g} * kGrid;
        last[2] += std::uint64_t{run_b} * kGrid;
        const Cover& cover = down[static_cast<std::size_t>(y)];
        for (int k = 0; k < cover.cells; ++k) {
            const std::size_t row = static_cast<std::size_t>(cover.first_cell + k);
            const auto weight = static_cast<std::uint64_t>(cover.weights[k]);
            for (std::size_t i = 0; i < row_sums.size(); ++i) sums[row * kGrid * 3 + i] += row_sums[i] * weight;
        }
    }
    // A cell's weights add up to `width` units across and `height` units down.
    const auto cell_weight = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        print.cells[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>((sums[i] + cell_weight / 2) / cell_weight, 255));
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
