#pragma once
// The look of every window of the program.

namespace kelvane {

// Gives all present and later windows of the application one uniform style.
// Purely cosmetic: no size, place, text or behaviour changes.
void apply_window_theme();

}  // namespace kelvane
