#include "engine/html_text.h"

#include "text/encoding.h"

namespace kelvane::html {

std::string escaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string escaped(const Text& text) { return escaped(text_to_utf8(text)); }

}  // namespace kelvane::html
