#pragma once
// The command behind "替换并复制": checks its inputs, then runs the mode the
// window's radio buttons select.

#include "engine/picture_sizes.h"
#include "engine/window.h"

namespace kelvane {

void replace_and_copy(Window& window, PictureSizes& sizes);

// Sequence mode: the n-th src of the code receives the n-th line of 编辑框2.
void replace_in_sequence(Window& window);

// Smart mode: srcs and links are paired by size in bytes.
void replace_by_size(Window& window, PictureSizes& sizes);

}  // namespace kelvane
