#pragma once
// Scanning helpers built only from the text operations.

#include <cstdint>
#include <optional>

#include "text/text.h"
#include "text/text_ops.h"

namespace kelvane {

// Number of non-overlapping occurrences of `what`, left to right. An empty
// `what` counts as 0 occurrences.
std::int32_t count_occurrences(const Text& text, const Text& what, Case letter_case = Case::ignore);

// The bytes between the first `front` at or after `start` and the next `back`
// that begins after the whole front marker; empty when either is missing or
// nothing lies between them. In both markers "#引号" stands for a double quote.
// Omitted start: from the first byte.
Text text_between(const Text& text, const Text& front, const Text& back,
                  std::optional<std::int32_t> start = std::nullopt, Case letter_case = Case::exact);

}  // namespace kelvane
