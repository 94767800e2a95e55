#pragma once
// Text at the Qt boundary: GB18030 bytes to and from QString (UTF-16).
// Line breaks pass through unchanged.

#include <QString>

#include "text/text.h"

namespace kelvane {

QString to_qstring(const Text& text);
// Stops at the first U+0000, as Text holds no zero byte.
Text from_qstring(const QString& string);

}  // namespace kelvane
