#include "ui/status_bar.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(StatusBar, PanesRunFromTheLeftEdgeAndFillTheHeight) {
    StatusBar bar(20, {50, 600});
    bar.setGeometry(0, 453, 644, 20);

    ASSERT_EQ(bar.pane_count(), 2);
    EXPECT_EQ(bar.pane(0)->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(bar.pane(1)->geometry(), QRect(50, 0, 600, 20));
    EXPECT_EQ(bar.pane(0)->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(bar.pane(1)->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(bar.pane(2), nullptr);
    EXPECT_EQ(bar.pane(-1), nullptr);
}

TEST(StatusBar, SetTextChangesOnlyAPaneInRange) {
    StatusBar bar(20, {50, 600});
    const Text hint = text_from_utf8("提示：");
    const Text message = text_from_utf8("已复制...");
    bar.set_text(0, hint);
    bar.set_text(1, message);
    EXPECT_EQ(bar.pane(1)->text(), QString::fromUtf8("已复制..."));

    for (const std::int32_t pane : {-1, 2, 99}) {
        SCOPED_TRACE(pane);
        bar.set_text(pane, "other");
        EXPECT_EQ(bar.text(0), hint);
        EXPECT_EQ(bar.text(1), message);
        EXPECT_EQ(bar.text(pane), Text());
    }

    bar.set_text(1, Text());
    EXPECT_EQ(bar.text(1), Text());
    EXPECT_EQ(bar.text(0), hint);
}

}  // namespace
}  // namespace kelvane
