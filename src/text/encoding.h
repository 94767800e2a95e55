#pragma once
// Conversions between Text (GB18030 bytes) and Unicode forms, with ICU.
// Used at the window, clipboard, file-name and pattern-matcher boundaries only.
// Invalid input sequences (stray bytes, unpaired surrogates) become U+FFFD,
// which is 84 31 A4 37 in GB18030; nothing is reported. Conversions are safe
// to run on several threads at once.

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace kelvane {

std::u16string text_to_utf16(const Text& text);
Text text_from_utf16(std::u16string_view utf16);  // stops at the first NUL

std::string text_to_utf8(const Text& text);
Text text_from_utf8(std::string_view utf8);  // stops at the first NUL

// wchar_t strings for std::wregex: UTF-32 on Linux; UTF-16 on Windows, where
// a character outside the BMP is a surrogate pair of two wchar_t.
std::wstring text_to_wide(const Text& text);
Text text_from_wide(std::wstring_view wide);  // stops at the first NUL

// One character as Text; U+FFFD for what no text may hold or name: U+0000,
// a surrogate, or a value beyond U+10FFFF.
Text text_from_code_point(char32_t c);

// Bytes in a named charset ("UTF-8", "UTF-16LE", "GB18030", "windows-1252"...;
// ICU's names and aliases, letter case and '-'/'_' not counting) as Text.
// Strict, unlike the conversions above: nothing when the charset is unknown,
// when the bytes hold a sequence that is invalid or cut short in it, or when
// they decode to U+0000 (which Text cannot hold). No bytes give the empty Text.
std::optional<Text> text_from_charset(std::string_view bytes, std::string_view charset);
// True when text_from_charset knows `charset`.
bool charset_known(std::string_view charset);

}  // namespace kelvane
