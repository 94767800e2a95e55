#pragma once
// A small thumbnail of a picture, for telling whether a download shows the
// same picture as a local file when their bytes differ: the picture's pixel
// size and the average colour of each cell of a 16 x 16 grid laid over it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvane {

struct PicturePrint {
    static constexpr int kGrid = 16;

    int width = 0;
    int height = 0;
    // Red, green, blue of each cell, row by row; transparent pixels count as
    // if laid over white.
    std::array<std::uint8_t, kGrid * kGrid * 3> cells = {};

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

// True when a download of `link` pixels can show the picture of `local`
// pixels: the same size, or the picture scaled down uniformly, its aspect
// ratio kept within one pixel.
bool sizes_can_match(int local_width, int local_height, int link_width, int link_height);

}  // namespace kelvane
