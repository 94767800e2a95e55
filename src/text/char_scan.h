#pragma once
// The character-stepping scan behind find_text, replace_text and split_text,
// made fast for long texts.
//
// A scan from byte `from` stands on `from`, then steps one byte, or two when
// the byte it stands on has its high bit set; the bytes it stands on are the
// character boundaries counted from `from`. A byte right after an ASCII byte is
// always a boundary, so only the high bytes right before a candidate match need
// a look. Candidates come from comparing the first and last byte of the
// searched text at many offsets at once, 32 (SSE2) or 8 (integer words).
//
// Offsets here are 0-based.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvane::char_scan {

inline constexpr std::size_t npos = std::string_view::npos;

// Offset of the first boundary counted from `from` at which the non-empty
// `what` matches with all its bytes inside `bytes`: exactly, or with 'A'-'Z'
// folded to 'a'-'z' on every byte when `fold` is set. npos when there is none.
std::size_t find(std::string_view bytes, std::size_t from, std::string_view what, bool fold);

// The same search with eight-byte integer words only: what find() does where
// no vector instructions are at hand. Callable everywhere so that tests cover it.
std::size_t find_by_words(std::string_view bytes, std::size_t from, std::string_view what, bool fold);

// Member `index` (from 0) of split_text(bytes, delimiter) with no maximum, or
// nullopt when the split has no such member. Stops scanning at that member.
std::optional<std::string_view> split_member(std::string_view bytes, std::string_view delimiter,
                                             std::size_t index);

}  // namespace kelvane::char_scan
