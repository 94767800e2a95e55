#include <QClipboard>
#include <QGuiApplication>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

const char* const kCode = "<td><img src=\"images/切片_01.jpg\" width=\"750\"></td>\n<td>中文</td>";
const char* const kSmartFirstLines = "使用说明：\n1.请将切片代码放在上面框中\n2.将切片图片上传到图片空间\n3.请任意";
const char* const kSequenceFirstLines = "使用说明：\n1.请将切片代码放在上面框中\n2.将切片图片上传到图片空间\n3.在图片空间";

using WindowCommands = WindowTest;

TEST_F(WindowCommands, ClearCodeEmptiesOnlyTheCode) {
    for (const char* code : {kCode, ""}) {
        SCOPED_TRACE(code);
        paste("codeBox", qs(code));
        paste("linkBox", qs("http://img.example.com/a.jpg"));
        QGuiApplication::clipboard()->setText(qs("剪贴板"));
        set_pane(1, "-");

        click("clearCodeButton");

        EXPECT_EQ(shown("codeBox"), QString());
        EXPECT_EQ(code_text(), Text());
        EXPECT_EQ(pane(1), qs("已清空..."));
        EXPECT_EQ(shown("linkBox"), qs("http://img.example.com/a.jpg"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), qs("剪贴板"));
        EXPECT_TRUE(checked("smartMode"));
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
        paste("codeBox", qs(c.code));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        set_pane(1, "-");

        click("copyCodeButton");

        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(pane(1), qs("已复制..."));
        EXPECT_EQ(shown("codeBox"), qs(c.code));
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
        set_pane(1, "-");
        click("choosePictureButton");
        EXPECT_EQ(path_box(), step.path);
        EXPECT_EQ(enabled("replaceButton"), step.replace_enabled);
        EXPECT_TRUE(enabled("choosePictureButton"));
        EXPECT_EQ(pane(1), qs(step.message));
    }
    EXPECT_EQ(window_.picture_path(), picture);
    // Each run opens on the path of the last OK.
    EXPECT_EQ(chooser_shown_, (std::vector<Text>{Text(), Text(), picture}));
}

// One row per click: the state the window is in afterwards.
struct Transition {
    const char* click;
    const char* checked;
    bool choose_enabled;
    bool replace_enabled;
    const char* placeholder_start;  // the link box shows this while empty
    const char* path;
    const char* message;
};

TEST_F(WindowCommands, ModeSwitchesMoveBetweenTheThreeStates) {
    script_chooser({text_from_utf8("/pics/page_01.jpg"), text_from_utf8("/pics/page_02.jpg")});
    const char* const seq = "请认真看上方说明，否则转换失效...";
    const char* const smart = "请任意选择一张切片图片，以便软件识别图片路径...";
    const char* const found = "已识别到图片路径，请按说明操作...";
    const Transition transitions[] = {
        {"choosePictureButton", "smartMode", true, true, kSmartFirstLines, "/pics/page_01.jpg", found},
        {"sequenceMode", "sequenceMode", false, true, kSequenceFirstLines, "/pics/page_01.jpg", seq},
        {"sequenceMode", "sequenceMode", false, true, kSequenceFirstLines, "/pics/page_01.jpg", seq},
        {"smartMode", "smartMode", true, false, kSmartFirstLines, "", smart},
        {"smartMode", "smartMode", true, false, kSmartFirstLines, "", smart},
        {"choosePictureButton", "smartMode", true, true, kSmartFirstLines, "/pics/page_02.jpg", found},
        {"smartMode", "smartMode", true, false, kSmartFirstLines, "", smart},
        {"sequenceMode", "sequenceMode", false, true, kSequenceFirstLines, "", seq},
    };
    auto* link_box = find<QPlainTextEdit>("linkBox");
    ASSERT_NE(link_box, nullptr);
    paste("linkBox", qs("http://img.example.com/pasted.jpg"));
    for (const Transition& t : transitions) {
        SCOPED_TRACE(::testing::Message() << "click " << t.click << ", then " << t.message);
        set_pane(1, "-");

        click(t.click);

        EXPECT_TRUE(checked(t.checked));
        EXPECT_EQ(checked("smartMode"), !checked("sequenceMode"));
        EXPECT_EQ(enabled("choosePictureButton"), t.choose_enabled);
        EXPECT_EQ(enabled("replaceButton"), t.replace_enabled);
        // The links pasted before stay; only the instructions shown while the box is empty change.
        EXPECT_EQ(shown("linkBox"), qs("http://img.example.com/pasted.jpg"));
        EXPECT_TRUE(link_box->placeholderText().startsWith(qs(t.placeholder_start)))
            << link_box->placeholderText().toStdString();
        EXPECT_EQ(path_box(), qs(t.path));
        EXPECT_EQ(pane(1), qs(t.message));
    }
}

TEST_F(WindowCommands, ReplaceButtonNeedsAPickedPictureInSmartModeOnly) {
    const Text picture = "/pics/page_01.jpg";
    script_chooser({picture, std::nullopt, std::nullopt});
    click("choosePictureButton");
    ASSERT_TRUE(enabled("replaceButton"));
    // Cancel keeps the picture picked.
    click("choosePictureButton");
    EXPECT_TRUE(enabled("replaceButton"));
    EXPECT_EQ(window_.picture_path(), picture);

    // Smart mode chosen again forgets it.
    click("smartMode");
    EXPECT_FALSE(enabled("replaceButton"));
    EXPECT_EQ(window_.picture_path(), Text());
    click("choosePictureButton");  // Cancel: the chooser still holds the last OK
    EXPECT_TRUE(enabled("replaceButton"));

    // In sequence mode the picture has no influence on the replace button.
    click("smartMode");
    click("sequenceMode");
    EXPECT_TRUE(enabled("replaceButton"));
    EXPECT_EQ(window_.picture_path(), Text());
}

TEST_F(WindowCommands, DoubleClickOnTheLinkBoxEmptiesItWithoutMessage) {
    for (const char* mode : {"smartMode", "sequenceMode"}) {
        SCOPED_TRACE(mode);
        click(mode);
        paste("linkBox", qs("http://img.example.com/a.jpg\nhttp://img.example.com/b.jpg"));
        paste("codeBox", qs(kCode));
        set_pane(1, "-");

        double_click(find<QPlainTextEdit>("linkBox"));

        EXPECT_EQ(link_text(), Text());
        EXPECT_EQ(pane(1), QStringLiteral("-"));
        EXPECT_EQ(shown("codeBox"), qs(kCode));
        EXPECT_TRUE(checked(mode));
    }
    // A double-click elsewhere leaves the boxes alone.
    double_click(find<QPlainTextEdit>("codeBox"));
    EXPECT_EQ(shown("codeBox"), qs(kCode));
}

}  // namespace
}  // namespace kelvane::testing
