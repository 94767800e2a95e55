// Tabs in the edit boxes are four spaces wide, whatever the box's font.

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using TabWidth = WindowTest;

// Where the text after a tab starts and where it starts after four spaces.
std::pair<int, int> after_tab_and_after_four_spaces(QPlainTextEdit& box) {
    box.setPlainText(QStringLiteral("\tx\n    x"));
    QTextCursor cursor(box.document());
    cursor.setPosition(1);
    const int after_tab = box.cursorRect(cursor).left();
    cursor.setPosition(box.document()->findBlockByNumber(1).position() + 4);
    return {after_tab, box.cursorRect(cursor).left()};
}

TEST_F(TabWidth, ATabIsFourSpacesWideInBothBoxes) {
    for (const char* name : {"codeBox", "linkBox"}) {
        SCOPED_TRACE(name);
        QPlainTextEdit* box = find<QPlainTextEdit>(name);
        ASSERT_NE(box, nullptr);
        const auto [after_tab, after_spaces] = after_tab_and_after_four_spaces(*box);
        EXPECT_EQ(after_tab, after_spaces);

        QFont larger = box->font();
        larger.setPixelSize(30);
        box->setFont(larger);
        const auto [larger_tab, larger_spaces] = after_tab_and_after_four_spaces(*box);
        EXPECT_EQ(larger_tab, larger_spaces);
        EXPECT_GT(larger_tab, after_tab);
    }
}

}  // namespace
}  // namespace kelvane::testing
