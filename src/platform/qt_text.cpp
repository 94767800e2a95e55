#include "platform/qt_text.h"

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace kelvane {

QString to_qstring(const Text& text) {
    const std::u16string utf16 = text_to_utf16(text);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

Text from_qstring(const QString& string) {
    return text_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(string.utf16()),
                                               static_cast<std::size_t>(string.size())));
}

}  // namespace kelvane
