#include "platform/work_list.h"

#include <QByteArray>
#include <QTreeWidget>

#include "platform/qt_text.h"

namespace kelvane {
namespace {

// The exact bytes of a cell, kept beside the shown text, which may not
// round-trip when the bytes are not valid GB18030.
constexpr int kBytesRole = Qt::UserRole;

bool is_cell(const QTreeWidget& list, std::int32_t index, std::int32_t column) {
    return index >= 0 && index < list.topLevelItemCount() && column >= 0 &&
           column < list.columnCount();
}

}  // namespace

void list_clear(QTreeWidget& list) { list.clear(); }

std::int32_t list_append(QTreeWidget& list) {
    const std::int32_t index = list.topLevelItemCount();
    list.addTopLevelItem(new QTreeWidgetItem());
    return index;
}

void list_set_text(QTreeWidget& list, std::int32_t index, std::int32_t column, const Text& text) {
    if (!is_cell(list, index, column)) return;
    QTreeWidgetItem* item = list.topLevelItem(index);
    item->setText(column, to_qstring(text));
    item->setData(column, kBytesRole,
                  QByteArray(text.bytes().data(), static_cast<qsizetype>(text.bytes().size())));
}

Text list_get_text(const QTreeWidget& list, std::int32_t index, std::int32_t column) {
    if (!is_cell(list, index, column)) return Text();
    const QByteArray bytes = list.topLevelItem(index)->data(column, kBytesRole).toByteArray();
    return Text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::int32_t list_count(const QTreeWidget& list) { return list.topLevelItemCount(); }

}  // namespace kelvane
