#include "engine/picture_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace kelvane {
namespace {

constexpr int kGrid = PicturePrint::kGrid;
constexpr int kColumns = PicturePrint::kFineColumns;
constexpr int kRows = PicturePrint::kFineRows;
// A coarse cell is a block of fine cells.
constexpr int kBlockColumns = kColumns / kGrid;
constexpr int kBlockRows = kRows / kGrid;
static_assert(kBlockColumns * kGrid == kColumns && kBlockRows * kGrid == kRows);

// The fine cells whose differences fine_distance averages: the 2% that differ most.
constexpr std::size_t kFineCellsCompared = kColumns * kRows / 50;

// How much of each pixel along one side falls into each of `cells` cells:
// with the side measured in units of 1/cells pixel, pixel p covers
// [p * cells, (p + 1) * cells) and cell c covers [c * length, (c + 1) * length).
struct Cover {
    std::uint16_t first_cell = 0;
    std::uint16_t cells = 0;
    std::uint16_t weights[kColumns] = {};  // in units; index 0 is first_cell
};

std::vector<Cover> covers(int length, int cells) {
    std::vector<Cover> result(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p) {
        const std::int64_t begin = static_cast<std::int64_t>(p) * cells;
        const std::int64_t end = begin + cells;
        Cover& cover = result[static_cast<std::size_t>(p)];
        cover.first_cell = static_cast<std::uint16_t>(begin / length);
        for (int c = cover.first_cell; c < cells; ++c) {
            const std::int64_t cell_begin = static_cast<std::int64_t>(c) * length;
            if (cell_begin >= end) break;
            const std::int64_t cell_end = cell_begin + length;
            const std::int64_t overlap = std::min(end, cell_end) - std::max(begin, cell_begin);
            if (overlap > 0) cover.weights[cover.cells++] = static_cast<std::uint16_t>(overlap);
        }
    }
    return result;
}

std::uint8_t rounded_average(std::uint64_t sum, std::uint64_t weight) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((sum + weight / 2) / weight, 255));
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

    const std::vector<Cover> across = covers(width, kColumns);
    const std::vector<Cover> down = covers(height, kRows);
    // Sums of colour x weight per fine cell, and per fine cell column within one pixel row.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(kColumns) * kRows * 3, 0);
    std::array<std::uint64_t, kColumns * 3> row_sums = {};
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
                    cell[0] += std::uint64_t{run_r} * kColumns;
                    cell[1] += std::uint64_t{run_g} * kColumns;
                    cell[2] += std::uint64_t{run_b} * kColumns;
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
        last[0] += std::uint64_t{run_r} * kColumns;
        last[1] += std::uint64_t{run_g} * kColumns;
        last[2] += std::uint64_t{run_b} * kColumns;
        const Cover& cover = down[static_cast<std::size_t>(y)];
        for (int k = 0; k < cover.cells; ++k) {
            const std::size_t row = static_cast<std::size_t>(cover.first_cell + k);
            const auto weight = static_cast<std::uint64_t>(cover.weights[k]);
            for (std::size_t i = 0; i < row_sums.size(); ++i) sums[row * kColumns * 3 + i] += row_sums[i] * weight;
        }
    }
    // A fine cell's weights add up to `width` units across and `height` units down.
    const auto cell_weight = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    for (std::size_t cell = 0; cell < print.fine.size(); ++cell) {
        const std::uint64_t* rgb = &sums[cell * 3];
        print.fine[cell] = rounded_average(299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2], 1000 * cell_weight);
    }
    // A coarse cell is a block of fine cells: their sums add up exactly.
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            std::uint64_t block[3] = {0, 0, 0};
            for (int fine_row = row * kBlockRows; fine_row < (row + 1) * kBlockRows; ++fine_row) {
                for (int fine_column = column * kBlockColumns; fine_column < (column + 1) * kBlockColumns;
                     ++fine_column) {
                    const std::uint64_t* rgb = &sums[static_cast<std::size_t>(fine_row * kColumns + fine_column) * 3];
                    for (int c = 0; c < 3; ++c) block[c] += rgb[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                print.cells[static_cast<std::size_t>((row * kGrid + column) * 3 + c)] =
                    rounded_average(block[c], kBlockColumns * kBlockRows * cell_weight);
            }
        }
    }
    return print;
}

double print_distance(const PicturePrint& a, const PicturePrint& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) total += std::abs(int{a.cells[i]} - int{b.cells[i]});
    return static_cast<double>(total) / static_cast<double>(a.cells.size());
}

double fine_distance(const PicturePrint& a, const PicturePrint& b) {
    std::array<int, kColumns * kRows> differences;
    for (std::size_t i = 0; i < differences.size(); ++i) differences[i] = std::abs(int{a.fine[i]} - int{b.fine[i]});
    std::nth_element(differences.begin(), differences.begin() + kFineCellsCompared, differences.end(),
                     std::greater<>());
    long total = 0;
    for (std::size_t i = 0; i < kFineCellsCompared; ++i) total += differences[i];
    return static_cast<double>(total) / static_cast<double>(kFineCellsCompared);
}

bool sizes_can_match(int local_width, int local_height, int link_width, int link_height) {
    if (local_width <= 0 || local_height <= 0 || link_width <= 0 || link_height <= 0) return false;
    if (link_width == local_width && link_height == local_height) return true;
    // Scaled by link_width / local_width, the height comes within one pixel of
    // link_height; or scaled by the heights, the width within one pixel.
    const std::int64_t lw = local_width, lh = local_height, w = link_width, h = link_height;
    return std::llabs(h * lw - lh * w) <= lw || std::llabs(w * lh - lw * h) <= lh;
}

}  // namespace kelvane
