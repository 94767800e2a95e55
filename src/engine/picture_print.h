#pragma once
// A small thumbnail of a picture, for telling whether a download shows the
// same picture as a local file when their bytes differ: the picture's pixel
// size, the average colour of each cell of a 16 x 16 grid laid over it, and
// the average lightness of each cell of a finer grid of 128 columns and 32
// rows, fine enough across to tell two lines of text apart.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvane {

struct PicturePrint {
    static constexpr int kGrid = 16;
    static constexpr int kFineColumns = 128;
    static constexpr int kFineRows = 32;

    int width = 0;
    int height = 0;
    // Red, green, blue of each cell, row by row; transparent pixels count as
    // if laid over white.
    std::array<std::uint8_t, kGrid * kGrid * 3> cells = {};
    // Lightness (0.299 red + 0.587 green + 0.114 blue) of each fine cell, row by row.
    std::array<std::uint8_t, kFineColumns * kFineRows> fine = {};

    bool operator==(const PicturePrint&) const = default;
};

// The order of the four bytes of a pixel.
enum class PixelOrder { rgba, bgra };

// The print of `width` x `height` pixels of four bytes, red, green, blue and
// alpha in `order`, each row `stride` bytes after the previous one. Each cell averages the
// pixels under it, weighted by how much of each pixel it covers, so a
// uniformly scaled copy of a picture gives nearly the same cells.
PicturePrint print_of_pixels(int width, int height, const std::uint8_t* pixels, std::size_t stride,
                             PixelOrder order = PixelOrder::rgba);

// How much two prints' cells differ: the mean absolute difference of their
// colour values, 0 (the same) to 255. Pixel sizes play no part.
double print_distance(const PicturePrint& a, const PicturePrint& b);

// How much two prints differ where they differ most at the fine grain: the
// mean absolute difference of the fine cells' lightness over the 2% of cells
// that differ most, 0 to 255. Recompression spreads small differences over
// every cell; another line of text changes a few cells a lot.
double fine_distance(const PicturePrint& a, const PicturePrint& b);

// True when a download of `link` pixels can show the picture of `local`
// pixels: the same size, or the picture scaled up or down uniformly, its
// aspect ratio kept within one pixel.
bool sizes_can_match(int local_width, int local_height, int link_width, int link_height);

}  // namespace kelvane
