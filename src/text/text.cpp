#include "text/text.h"

#include <cstdio>

namespace kelvane {
namespace {

void print_bytes(const std::string& bytes, std::ostream* out) {
    *out << '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            *out << c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            *out << hex;
        }
    }
    *out << '"';
}

}  // namespace

void PrintTo(const Text& text, std::ostream* out) { print_bytes(text.bytes(), out); }

void PrintTo(const Bytes& bytes, std::ostream* out) { print_bytes(bytes.data(), out); }

}  // namespace kelvane
