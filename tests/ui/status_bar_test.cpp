#include "ui/status_bar.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "platform/qt_text.h"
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

// The tooltip shows above the bar, no wider than the bar, and lets a click
// through: a press on the pane hides it and the click counts.
TEST(StatusBar, ToolTipShowsAboveTheBarAndNeverTakesAClick) {
    QWidget window;
    window.resize(644, 473);
    StatusBar bar(20, {50, 600}, &window);
    bar.setGeometry(0, 453, 644, 20);
    window.show();
    std::vector<int> clicked;
    QObject::connect(&bar, &StatusBar::pane_clicked, [&clicked](int pane) { clicked.push_back(pane); });
    const QString long_line = QStringLiteral("链接 http://img.example.com/") + QString(300, u'x') + QStringLiteral(".jpg：未用上");
    bar.set_tool_tip(1, from_qstring(QStringLiteral("替换完成\r\n") + long_line));

    QHelpEvent rest(QEvent::ToolTip, QPoint(300, 10), bar.pane(1)->mapToGlobal(QPoint(300, 10)));
    QApplication::sendEvent(const_cast<QLabel*>(bar.pane(1)), &rest);

    const QWidget& tip = bar.tool_tip_window();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(tip.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE(tip.geometry().bottom(), bar.mapToGlobal(QPoint(0, 0)).y());
    EXPECT_LE(tip.width(), bar.width());
    const QStringList lines = bar.shown_tool_tip().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("替换完成"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("链接 http://img.example.com/")) && lines[1].contains(u'…') &&
                lines[1].endsWith(QStringLiteral("：未用上")))
        << lines[1].toStdString();

    click(bar.pane(1), Qt::LeftButton, QPointF(300, 10));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(clicked, std::vector<int>{1});

    // A pane without a tooltip shows none.
    QHelpEvent on_hint(QEvent::ToolTip, QPoint(10, 10), bar.pane(0)->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(const_cast<QLabel*>(bar.pane(0)), &on_hint);
    EXPECT_FALSE(tip.isVisible());
}

}  // namespace
}  // namespace kelvane
