#pragma once
// The code's own sizes as a witness of the pictures placed in it. Slice code
// gives most imgs the width and height of their slice: a picture whose pixels
// do not fit that shape is not the one the code was cut for (another
// product's code, an old version of the page), whatever its bytes paired with.

#include <optional>

#include "engine/picture_probe.h"
#include "engine/pixel_size.h"
#include "engine/run_hooks.h"
#include "engine/smart_mode.h"

namespace kelvane {

// How far, in the code's pixels, a declared side may lie from the picture's
// shape: rounding. Scaled up with the picture, whose own sides are rounded.
inline constexpr double kDeclaredSizeTolerance = 1.0;

// True when a picture of `picture` pixels shown at `declared` keeps its shape:
// scaled uniformly (a picture twice as large shown at half its size fits),
// within the tolerance of rounding. A picture one pixel wide or high (a
// spacer, a rule) is meant to be stretched and fits any size.
bool fits_declared_size(const DeclaredSize& declared, const PixelSize& picture);

// Smart mode after pairing: each picture with a local file whose img tags
// give a width and height is compared with its file's pixel size
// (PictureProbe::local_pixel_size) and, when it was paired by content, with
// its download's; the first size it does not fit is its size_mismatch. A
// picture paired by size shows the same bytes as its download. The cancel is
// looked at before each file; nothing when cancelled.
std::optional<SmartPairing> witness_code_sizes(const LocalPictures& local, SmartPairing pairing, PictureProbe& probe,
                                               const RunHooks& hooks = {});

}  // namespace kelvane
