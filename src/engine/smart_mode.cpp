#include "engine/replace_command.h"

namespace kelvane {

// Smart mode is not wired yet: the command leaves every control as it is.
void replace_by_size(Window&, PictureSizes&) {}

}  // namespace kelvane
