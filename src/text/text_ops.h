#pragma once
// Text operations. None of them fails: a search that finds nothing gives -1,
// positions or counts out of range give an empty or unchanged result. No
// locale is read anywhere.
//
// Character stepping (find_text, replace_text, split_text): a scan tests for a
// match at the current byte, then steps one byte, or two when the current byte
// has its high bit set (any of 0x80-0xFF). A match therefore never begins on the
// second byte of a double-byte character counted from the scan's first byte.
//
// Case folding maps only 'A'-'Z' to 'a'-'z', on every byte of the compared
// range, second bytes of double-byte characters included.
//
// Optional arguments are std::optional: std::nullopt means "omitted", which is
// not the same as any value.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "text/text.h"

namespace kelvane {

// How searches compare letters: byte for byte, or with 'A'-'Z' and 'a'-'z'
// taken as equal.
enum class Case { exact, ignore };

// Number of bytes; 0 for the empty text.
std::int32_t text_length(const Text& text);

// 1-based position of the first occurrence of `what` at or after `start`, or -1.
// A start of 1 or less (or omitted) searches from the first byte. An empty
// `what` gives 1 when the searched range is non-empty, else -1.
std::int32_t find_text(const Text& text, const Text& what, std::optional<std::int32_t> start, Case letter_case);

// Replaces up to `count` occurrences of `what` from `start` on, left to right,
// without overlap; the inserted replacement is never rescanned. Omitted count
// or a negative count: every occurrence; count 0: none. Unchanged copy when
// text or what is empty or start lies past the end.
Text replace_text(const Text& text, const Text& what, const std::optional<Text>& replacement,
                  std::optional<std::int32_t> start, std::optional<std::int32_t> count, Case letter_case);

// Bytes from position `start`, `count` of them or up to the end. Empty when
// start < 1, start > length or count <= 0. May cut a double-byte character.
Text mid_text(const Text& text, std::int32_t start, std::int32_t count);

// Splits at `delimiter` (omitted: ","), exact case. Leading and inner
// delimiters give empty members; a trailing delimiter gives no empty last
// member. No members for an empty text or max_count <= 0 (omitted: no limit).
// An empty delimiter gives the whole text as the one member.
TextArray split_text(const Text& text, const std::optional<Text>& delimiter,
                     std::optional<std::int32_t> max_count);

// The bytes of all parts in order.
Text concat_text(std::initializer_list<Text> parts);

// -1, 0 or 1 by unsigned byte comparison; a prefix is smaller than the longer text.
std::int32_t compare_text(const Text& a, const Text& b);

// Decimal digits, "-" before a negative value.
Text to_text(std::int32_t value);
Text to_text(std::int64_t value);
// "%.13g" with an exponent of at least three digits: 1e13 gives "1e+013".
Text to_text(double value);

// Parses a leading decimal number after normalising full-width characters
// (A3A1-A3FE, A1A1, A1AB, A1EE, A1EF). Accepts d/D as exponent letters.
// 0 when no digits are read.
double to_number(const Text& text);

// The bytes of the text, no terminator.
Bytes to_bytes(const Text& text);

// Number of bytes; 64-bit so that sizes over 2 GiB stay exact.
std::int64_t bytes_length(const Bytes& bytes);

}  // namespace kelvane
