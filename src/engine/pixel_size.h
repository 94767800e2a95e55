#pragma once
// Sizes of pictures in pixels: what a picture file holds, and what the code
// declares for the img that shows it.

namespace kelvane {

// A picture's width and height in pixels, as a browser shows it.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

// The width and height an img's code gives it in CSS pixels, both of them.
struct DeclaredSize {
    double width = 0;
    double height = 0;

    bool operator==(const DeclaredSize&) const = default;
};

// A picture whose pixels do not fit the shape its code declares.
struct SizeMismatch {
    DeclaredSize code;
    PixelSize picture;
    bool of_download = false;  // the picture its link shows, not its local file

    bool operator==(const SizeMismatch&) const = default;
};

}  // namespace kelvane
