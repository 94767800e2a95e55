#include "ui/status_bar.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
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

// A press and release of `button` at `at` in the pane's coordinates.
void click(const QLabel* pane, Qt::MouseButton button, QPointF at) {
    auto* target = const_cast<QLabel*>(pane);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

TEST(StatusBar, LeftClickOnAPaneTellsWhichPane) {
    StatusBar bar(20, {50, 600});
    std::vector<int> clicked;
    QObject::connect(&bar, &StatusBar::pane_clicked, [&clicked](int pane) { clicked.push_back(pane); });

    click(bar.pane(1), Qt::LeftButton, QPointF(300, 10));
    click(bar.pane(0), Qt::LeftButton, QPointF(10, 10));
    click(bar.pane(1), Qt::RightButton, QPointF(300, 10));
    click(bar.pane(1), Qt::LeftButton, QPointF(700, 10));  // released outside the pane
    EXPECT_EQ(clicked, (std::vector<int>{1, 0}));

    EXPECT_EQ(bar.pane(1)->cursor().shape(), Qt::ArrowCursor);
    bar.set_clickable(1, true);
    EXPECT_EQ(bar.pane(1)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bar.pane(0)->cursor().shape(), Qt::ArrowCursor);
    bar.set_clickable(1, false);
    EXPECT_EQ(bar.pane(1)->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace kelvane
