#pragma once
// The engine's work list kept in 超级列表框1, a report-view list. Entries and
// columns count from 0. Cells keep their texts byte for byte; the shown text
// is their Unicode form.

#include <cstdint>

#include "text/text.h"

class QTreeWidget;

namespace kelvane {

// Removes every entry.
void list_clear(QTreeWidget& list);
// Adds an entry at the end with empty cells; gives its index (the count before).
std::int32_t list_append(QTreeWidget& list);
// Sets one cell. An entry or a column that does not exist changes nothing.
void list_set_text(QTreeWidget& list, std::int32_t index, std::int32_t column, const Text& text);
// One cell's text; empty for an empty cell or an entry or column that does not exist.
Text list_get_text(const QTreeWidget& list, std::int32_t index, std::int32_t column);
std::int32_t list_count(const QTreeWidget& list);

}  // namespace kelvane
