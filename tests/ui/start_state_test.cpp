#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include "platform/qt_text.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

// The instruction texts as they must read, byte for byte once in GB18030.
constexpr const char* kSequenceInstructions =
    "使用说明：\r\n"
    "1.请将切片代码放在上面框中\r\n"
    "2.将切片图片上传到图片空间\r\n"
    "3.在图片空间右上角，排序，选择名称↑,如果已是按12345...排列可忽略这一步\r\n"
    "4.排序完成点击左上角 已选择0个文件夹和*张图片，或手工选择多图\r\n"
    "5.选择多图后点击复制多图按扭\r\n"
    "6.在弹出窗口中选择复制链接，其它选项切勿勾选。\r\n"
    "7.将复制好的图片链接粘贴到本框中，点击替换并复制即可。";
constexpr const char* kSmartInstructions =
    "使用说明：\r\n"
    "1.请将切片代码放在上面框中\r\n"
    "2.将切片图片上传到图片空间\r\n"
    "3.请任意选择一张图片，软件会按选择的图片路径智能匹配。\r\n"
    "4.无需按序号的顺序复制图片空间的图片链接，软件会自动识别。\r\n"
    "5.选择多图后点击复制多图按扭\r\n"
    "6.在弹出窗口中选择复制链接，其它选项切勿勾选。\r\n"
    "7.将复制好的图片链接粘贴到本框中，点击替换并复制即可。";

QString as_shown(const char* utf8) {
    return qs(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The text a control shows, whatever its kind.
QString text_of(const QWidget* widget) {
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return edit->toPlainText();
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    return QString();
}

struct ControlCase {
    const char* name;
    const char* parent;
    QRect geometry;
    bool shown;
    bool enabled;
    std::optional<bool> checked;
    QString text;
};

using WindowStartState = WindowTest;

TEST_F(WindowStartState, EveryControlHasItsParentPlaceStateAndText) {
    const ControlCase controls[] = {
        {"codeGroup", "mainWindow", {10, 8, 624, 208}, true, true, {}, qs("切片代码")},
        {"codeBox", "codeGroup", {12, 19, 600, 173}, true, true, {}, QString()},
        {"commandGroup", "mainWindow", {10, 219, 624, 64}, true, true, {}, QString()},
        {"clearCodeButton", "commandGroup", {14, 18, 56, 32}, true, true, false, qs("清空 ↑")},
        {"copyCodeButton", "commandGroup", {86, 19, 56, 32}, true, true, false, qs("复制 ↑")},
        {"smartMode", "commandGroup", {178, 27, 56, 24}, true, true, true, qs("按智能")},
        {"choosePictureButton", "commandGroup", {250, 22, 84, 32}, true, true, false, qs("选择图片路径")},
        {"sequenceMode", "commandGroup", {362, 27, 56, 24}, true, true, false, qs("按序号")},
        {"replaceButton", "commandGroup", {456, 19, 80, 32}, true, false, false, qs("替换并复制")},
        {"previewButton", "commandGroup", {553, 19, 56, 32}, true, true, false, qs("预览")},
        {"linkGroup", "mainWindow", {10, 288, 624, 157}, true, true, {}, qs("已上传的图片链接")},
        {"linkBox", "linkGroup", {11, 18, 600, 126}, true, true, {}, QString()},
        {"statusBar", "mainWindow", {0, 453, 644, 20}, true, true, {}, QString()},
    };
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), qs(c.parent));
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(widget->isVisible(), c.shown);
        EXPECT_EQ(widget->isHidden(), !c.shown);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        if (c.checked) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isChecked(), *c.checked);
        }
        EXPECT_EQ(text_of(widget), c.text);
    }
    EXPECT_EQ(find<QPlainTextEdit>("linkBox")->placeholderText(), as_shown(kSmartInstructions));
    EXPECT_EQ(window_.picture_path(), Text());
    // Every control is one a user sees.
    for (const QWidget* child : window_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(child->isVisible()) << child->objectName().toStdString();
    }
}

TEST_F(WindowStartState, WindowIsAFixedCentredFrameWithoutMaximise) {
    EXPECT_EQ(window_.objectName(), qs("mainWindow"));
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Kelvane"));
    EXPECT_EQ(window_.size(), QSize(644, 473));
    EXPECT_EQ(window_.minimumSize(), QSize(644, 473));
    EXPECT_EQ(window_.maximumSize(), QSize(644, 473));

    const Qt::WindowFlags flags = window_.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));

    // Centred up to the frame, whose size is known only once the window is shown.
    const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint offset = window_.frameGeometry().center() - screen_centre;
    const int frame = window_.geometry().left() - window_.frameGeometry().left();
    EXPECT_LE(std::abs(offset.x()), frame + 1);
    EXPECT_LE(std::abs(offset.y()), frame + 1);
}

TEST_F(WindowStartState, ControlsHaveTheirFontsAndEditBoxBehaviour) {
    const QFont bold = find<QWidget>("replaceButton")->font();
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.pixelSize(), 12);
    for (const char* name : {"clearCodeButton", "copyCodeButton", "previewButton", "choosePictureButton", "smartMode",
                             "sequenceMode", "codeBox", "linkBox"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find<QWidget>(name)->font(), window_.font());
    }
    EXPECT_FALSE(window_.font().bold());

    for (const char* name : {"codeBox", "linkBox"}) {
        SCOPED_TRACE(name);
        auto* box = find<QPlainTextEdit>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(box->isReadOnly());
    }

    auto* smart = find<QRadioButton>("smartMode");
    auto* sequence = find<QRadioButton>("sequenceMode");
    sequence->setChecked(true);
    EXPECT_FALSE(smart->isChecked()) << "the radio buttons form one exclusive group";
}

TEST_F(WindowStartState, StatusBarShowsTheHintAndTheStartMessage) {
    auto* bar = find<StatusBar>("statusBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->pane_count(), 2);
    EXPECT_EQ(bar->pane(0)->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(bar->pane(1)->geometry(), QRect(50, 0, 600, 20));
    EXPECT_EQ(pane(0), qs("提示："));
    EXPECT_EQ(pane(1), qs("请粘贴切片代码到上面框中...双击已上传的图片链接框，可清空内容"));

    bar->set_text(2, "x");
    bar->set_text(-1, "x");
    EXPECT_EQ(pane(0), qs("提示："));
    EXPECT_EQ(pane(1), qs("请粘贴切片代码到上面框中...双击已上传的图片链接框，可清空内容"));
}

// The link box shows the instructions of the mode while it is empty, greyed,
// and never holds them as its text.
TEST_F(WindowStartState, InstructionTextsAreExactGb18030Bytes) {
    auto* links = find<QPlainTextEdit>("linkBox");
    ASSERT_NE(links, nullptr);
    const auto instructions = [links] {
        return from_qstring(links->placeholderText().replace(u'\n', QStringLiteral("\r\n")));
    };
    const Text smart = instructions();
    EXPECT_EQ(smart, text_from_utf8(kSmartInstructions));
    EXPECT_EQ(smart.bytes().size(), 316u);
    EXPECT_EQ(smart.bytes().substr(0, 12), "\xCA\xB9\xD3\xC3\xCB\xB5\xC3\xF7\xA3\xBA\r\n");

    click("sequenceMode");
    EXPECT_EQ(link_text(), Text());
    const Text sequence = instructions();
    EXPECT_EQ(sequence, text_from_utf8(kSequenceInstructions));
    EXPECT_EQ(sequence.bytes().size(), 336u);
    // "名称↑,如": the arrow, then a half-width comma.
    EXPECT_NE(sequence.bytes().find("\xC3\xFB\xB3\xC6\xA1\xFC,\xC8\xE7"), std::string::npos);
    EXPECT_NE(sequence.bytes().find("\xD7\xF3\xC9\xCF\xBD\xC7 \xD2\xD1"), std::string::npos)
        << "a blank before 已选择";
    EXPECT_NE(sequence.bytes().substr(sequence.bytes().size() - 2), "\r\n");
}

TEST_F(WindowStartState, EscClosesTheWindowFromAnyControl) {
    for (const char* name : {"codeBox", "linkBox", "previewButton", "sequenceMode"}) {
        SCOPED_TRACE(name);
        window_.show();
        ASSERT_TRUE(window_.isVisible());
        press_key(find<QWidget>(name), Qt::Key_Escape);
        EXPECT_FALSE(window_.isVisible());
    }
}

TEST_F(WindowStartState, EnterInAMultiLineBoxIsALineBreakReadAsCrLf) {
    auto* code = find<QPlainTextEdit>("codeBox");
    code->setFocus();
    press_key(code, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    press_key(code, Qt::Key_Return);
    press_key(code, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    press_key(code, Qt::Key_Return, Qt::ShiftModifier);
    press_key(code, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));

    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(code_text(), Text("a\r\nb\r\nc"));
}

}  // namespace
}  // namespace kelvane::testing
