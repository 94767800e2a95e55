#include <QClipboard>
#include <QGuiApplication>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

const char* const kCode = "<td><img src=\"images/切片_01.jpg\" width=\"750\"></td>\n<td>中文</td>";
const char* const kSmartFirstLine = "使用说明：\n1.请将切片代码放在上面框中\n2.将切片图片上传到图片空间\n3.请任意";
const char* const kSequenceFirstLine = "使用说明：\n1.请将切片代码放在上面框中\n2.将切片图片上传到图片空间\n3.在图片空间";

using WindowCommands = WindowTest;

TEST_F(WindowCommands, ClearCodeEmptiesOnlyTheCode) {
    for (const char* code : {kCode, ""}) {
        SCOPED_TRACE(code);
        paste("编辑框1", qs(code));
        paste("编辑框2", qs("http://img.example.com/a.jpg"));
        QGuiApplication::clipboard()->setText(qs("剪贴板"));
        window_.set_status_text(1, "-");

        click("按钮1");

        EXPECT_EQ(shown("编辑框1"), QString());
        EXPECT_EQ(window_.text(EditBox::编辑框1), Text());
        EXPECT_EQ(pane(1), qs("已清空..."));
        EXPECT_EQ(shown("编辑框2"), qs("http://img.example.com/a.jpg"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), qs("剪贴板"));
        EXPECT_TRUE(checked("单选框1"));
    }
}

TEST_F(WindowCommands, CopyCodePutsTheCodeOnTheClipboard) {
    struct Case {
        const char* code;
        QString clipboard;
    };
    const Case cases[] = {
        {kCode, qs(kCode).replace(u'\n', QStringLiteral("\r\n"))},
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        paste("编辑框1", qs(c.code));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window_.set_status_text(1, "-");

        click("按钮3");

        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(pane(1), qs("已复制..."));
        EXPECT_EQ(shown("编辑框1"), qs(c.code));
    }
}

TEST_F(WindowCommands, ChoosePicturePathFollowsTheChooser) {
    const Text picture = text_from_utf8("/home/用户/切片/images/page_03.jpg");
    script_chooser({std::nullopt, picture, std::nullopt});
    struct Step {
        const char* what;
        QString path;
        bool replace_enabled;
        const char* message;
    };
    const Step steps[] = {
        {"Cancel at first use", QString(), false, "没有识别到图片路径，请重新选择切片图片（任意选一张）..."},
        {"OK on a file", qs("/home/用户/切片/images/page_03.jpg"), true, "已识别到图片路径，请按说明操作..."},
        {"Cancel after OK keeps the path", qs("/home/用户/切片/images/page_03.jpg"), true,
         "已识别到图片路径，请按说明操作..."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        window_.set_status_text(1, "-");
        click("超级按钮1");
        EXPECT_EQ(path_box(), step.path);
        EXPECT_EQ(enabled("按钮2"), step.replace_enabled);
        EXPECT_TRUE(enabled("超级按钮1"));
        EXPECT_EQ(pane(1), qs(step.message));
    }
    EXPECT_EQ(window_.text(EditBox::编辑框_路径), picture);
    // Each run opens on the path of the last OK.
    EXPECT_EQ(chooser_shown_, (std::vector<Text>{Text(), Text(), picture}));
}

// One row per click: the state the window is in afterwards.
struct Transition {
    const char* click;
    const char* checked;
    bool choose_enabled;
    bool replace_enabled;
    const char* links_start;  // 编辑框2 begins with this; null: it keeps what was pasted
    const char* path;
    const char* message;
};

TEST_F(WindowCommands, ModeSwitchesMoveBetweenTheThreeStates) {
    script_chooser({text_from_utf8("/pics/page_01.jpg"), text_from_utf8("/pics/page_02.jpg")});
    const char* const seq = "请认真看上方说明，否则转换失效...";
    const char* const smart = "请任意选择一张切片图片，以便软件识别图片路径...";
    const char* const found = "已识别到图片路径，请按说明操作...";
    const Transition transitions[] = {
        {"超级按钮1", "单选框1", true, true, nullptr, "/pics/page_01.jpg", found},
        {"单选框2", "单选框2", false, true, kSequenceFirstLine, "/pics/page_01.jpg", seq},
        {"单选框2", "单选框2", false, true, kSequenceFirstLine, "/pics/page_01.jpg", seq},
        {"单选框1", "单选框1", true, false, kSmartFirstLine, "", smart},
        {"单选框1", "单选框1", true, false, kSmartFirstLine, "", smart},
        {"超级按钮1", "单选框1", true, true, nullptr, "/pics/page_02.jpg", found},
        {"单选框1", "单选框1", true, false, kSmartFirstLine, "", smart},
        {"单选框2", "单选框2", false, true, kSequenceFirstLine, "", seq},
    };
    for (const Transition& t : transitions) {
        SCOPED_TRACE(::testing::Message() << "click " << t.click << ", then " << t.message);
        // Whatever the user pasted is overwritten by the mode switch.
        paste("编辑框2", qs("http://img.example.com/pasted.jpg"));
        window_.set_status_text(1, "-");

        click(t.click);

        EXPECT_TRUE(checked(t.checked));
        EXPECT_EQ(checked("单选框1"), !checked("单选框2"));
        EXPECT_EQ(enabled("超级按钮1"), t.choose_enabled);
        EXPECT_EQ(enabled("按钮2"), t.replace_enabled);
        const QString links = shown("编辑框2");
        if (t.links_start == nullptr) {
            EXPECT_EQ(links, qs("http://img.example.com/pasted.jpg"));
        } else {
            EXPECT_TRUE(links.startsWith(qs(t.links_start))) << links.toStdString();
        }
        EXPECT_EQ(path_box(), qs(t.path));
        EXPECT_EQ(pane(1), qs(t.message));
    }
    for (const char* hidden : {"编辑框_按智能说明", "编辑框_按序号说明", "编辑框_路径", "超级列表框1", "图片框1"}) {
        EXPECT_TRUE(find<QWidget>(hidden)->isHidden()) << hidden;
        EXPECT_FALSE(find<QWidget>(hidden)->isVisible()) << hidden;
    }
}

TEST_F(WindowCommands, PathChangedRunsOnEveryWriteEvenWithTheSameText) {
    const Text picture = "/pics/page_01.jpg";
    script_chooser({picture, std::nullopt});
    click("超级按钮1");
    ASSERT_TRUE(enabled("按钮2"));

    // Same text written again by the chooser's Cancel: the handler runs and enables again.
    find<QWidget>("按钮2")->setEnabled(false);
    click("超级按钮1");
    EXPECT_TRUE(enabled("按钮2"));

    // Same text written through the engine's view of the window.
    find<QWidget>("按钮2")->setEnabled(false);
    window_.set_text(EditBox::编辑框_路径, picture);
    EXPECT_TRUE(enabled("按钮2"));

    // Empty text written while it is already empty: disabled again.
    window_.set_text(EditBox::编辑框_路径, Text());
    find<QWidget>("按钮2")->setEnabled(true);
    window_.set_text(EditBox::编辑框_路径, Text());
    EXPECT_FALSE(enabled("按钮2"));

    // In sequence mode the path has no influence on 按钮2.
    click("单选框2");
    window_.set_text(EditBox::编辑框_路径, Text());
    EXPECT_TRUE(enabled("按钮2"));
    window_.set_text(EditBox::编辑框_路径, picture);
    EXPECT_TRUE(enabled("按钮2"));
    EXPECT_EQ(path_box(), qs("/pics/page_01.jpg"));
}

TEST_F(WindowCommands, DoubleClickOnTheLinkBoxEmptiesItWithoutMessage) {
    for (const char* mode : {"单选框1", "单选框2"}) {
        SCOPED_TRACE(mode);
        click(mode);
        paste("编辑框2", qs("http://img.example.com/a.jpg\nhttp://img.example.com/b.jpg"));
        paste("编辑框1", qs(kCode));
        window_.set_status_text(1, "-");

        double_click(find<QPlainTextEdit>("编辑框2"));

        EXPECT_EQ(window_.text(EditBox::编辑框2), Text());
        EXPECT_EQ(pane(1), QStringLiteral("-"));
        EXPECT_EQ(shown("编辑框1"), qs(kCode));
        EXPECT_TRUE(checked(mode));
    }
    // A double-click elsewhere leaves the boxes alone.
    double_click(find<QPlainTextEdit>("编辑框1"));
    EXPECT_EQ(shown("编辑框1"), qs(kCode));
}

}  // namespace
}  // namespace kelvane::testing
