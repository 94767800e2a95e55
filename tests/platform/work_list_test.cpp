#include "platform/work_list.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

class WorkListTest : public ::testing::Test {
protected:
    WorkListTest() { list_.setColumnCount(1); }
    QTreeWidget list_;
};

TEST_F(WorkListTest, AppendGivesIndicesFromZeroAgainAfterClear) {
    EXPECT_EQ(list_count(list_), 0);
    EXPECT_EQ(list_append(list_), 0);
    EXPECT_EQ(list_append(list_), 1);
    EXPECT_EQ(list_count(list_), 2);
    EXPECT_EQ(list_get_text(list_, 1, 0), Text());

    list_clear(list_);
    EXPECT_EQ(list_count(list_), 0);
    EXPECT_EQ(list_append(list_), 0);
    EXPECT_EQ(list_count(list_), 1);
}

TEST_F(WorkListTest, CellsKeepTheirBytesExactly) {
    const Text cells[] = {
        "images/page_01.jpg",
        text_from_utf8("图片/切片_02.jpg"),
        Text("\xB0"),               // half of a double-byte character
        Text("a\x81\x30z\xFF"),     // not valid GB18030
    };
    for (const Text& cell : cells) {
        const std::int32_t index = list_append(list_);
        list_set_text(list_, index, 0, cell);
    }
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(list_get_text(list_, i, 0), cells[i]);
    EXPECT_EQ(list_.topLevelItem(1)->text(0), QString::fromUtf8("图片/切片_02.jpg"));

    list_set_text(list_, 0, 0, "again");
    EXPECT_EQ(list_get_text(list_, 0, 0), Text("again"));
}

TEST_F(WorkListTest, CellsOutOfRangeAreIgnored) {
    list_set_text(list_, list_append(list_), 0, "kept");

    for (const auto& [index, column] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {7, 3}}) {
        SCOPED_TRACE(::testing::Message() << index << "," << column);
        list_set_text(list_, index, column, "lost");
        EXPECT_EQ(list_get_text(list_, index, column), Text());
        EXPECT_EQ(list_count(list_), 1);
        EXPECT_EQ(list_get_text(list_, 0, 0), Text("kept"));
    }
}

}  // namespace
}  // namespace kelvane
