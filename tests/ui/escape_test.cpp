// Esc with no run closes the window at once when nothing would be lost; with
// work in the boxes the first Esc says so in pane 1 and a second one soon
// after closes. The window's clock is the fixture's.

#include <QClipboard>
#include <QGuiApplication>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

const char* const kSecondEscape = "再按一次 Esc 关闭窗口，框中的代码和链接不会保留";
const char* const kClipboardGoes = "再按一次 Esc 关闭窗口，复制的代码会随窗口一起丢失（没有剪贴板管理器保留），请先粘贴";
const char* const kTwoTags = "<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\">";

class EscapeTest;

struct EscapeCase {
    const char* name;
    std::function<void(EscapeTest&)> before;  // what the user did before the first Esc
    int escapes_to_close;
    const char* first_escape_says = kSecondEscape;

    friend void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }
};

class EscapeTest : public WindowTest, public ::testing::WithParamInterface<EscapeCase> {
public:
    using WindowTest::click;
    using WindowTest::double_click;
    using WindowTest::find;
    using WindowTest::paste;
    using WindowTest::press_key;
    using WindowTest::put_code;
    using WindowTest::put_links;
    using WindowTest::window_;
    using WindowTest::clipboard_lost_;

protected:
    void escape() {
        press_key(find<QWidget>("codeBox"), Qt::Key_Escape);
        now_ += 1s;
    }
};

// A sequence run whose result went to the clipboard.
void run_in_sequence(EscapeTest& t, const char* links) {
    t.click("sequenceMode");
    t.put_code(Text(kTwoTags));
    t.put_links(Text(links));
    t.click("replaceButton");
    ASSERT_TRUE(wait_for_replace(t.window_, 1min));
}

const EscapeCase kEscapeCases[] = {
    {"EmptyBoxesCloseAtOnce", [](EscapeTest&) {}, 1},
    {"ModeSwitchedButBoxesEmptyClosesAtOnce", [](EscapeTest& t) { t.click("sequenceMode"); }, 1},
    {"TypedCodeNeedsASecondEscape",
     [](EscapeTest& t) {
         auto* code = t.find<QPlainTextEdit>("codeBox");
         code->setFocus();
         t.press_key(code, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
     },
     2},
    {"PastedLinksNeedASecondEscape", [](EscapeTest& t) { t.paste("linkBox", qs("http://up/1.jpg")); }, 2},
    {"CopiedResultClosesAtOnce", [](EscapeTest& t) { run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg"); }, 1},
    {"CopiedResultWithLinksLeftClosesAtOnce",
     [](EscapeTest& t) { run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg\r\nhttp://up/3.jpg"); }, 1},
    {"LinksLeftThenClearedCloseAtOnce",
     [](EscapeTest& t) {
         run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg\r\nhttp://up/3.jpg");
         t.double_click(t.find<QPlainTextEdit>("linkBox"));
     },
     1},
    {"PasteAfterTheResultNeedsASecondEscape",
     [](EscapeTest& t) {
         run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg");
         t.paste("linkBox", qs("http://up/next.jpg"));
     },
     2},
    // On X11 with no clipboard manager the copied code goes with the window.
    {"CopiedResultThatGoesWithTheWindowNeedsASecondEscape",
     [](EscapeTest& t) {
         t.clipboard_lost_ = true;
         run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg");
     },
     2, kClipboardGoes},
    {"NothingCopiedClosesAtOnceWithoutAClipboardManager", [](EscapeTest& t) { t.clipboard_lost_ = true; }, 1},
    {"WorkInTheBoxesIsNamedFirst",
     [](EscapeTest& t) {
         t.clipboard_lost_ = true;
         run_in_sequence(t, "http://up/1.jpg\r\nhttp://up/2.jpg");
         t.paste("linkBox", qs("http://up/next.jpg"));
     },
     2},
    {"RefusedRunKeepsTheWork",
     [](EscapeTest& t) {
         t.click("sequenceMode");
         t.put_code(Text(kTwoTags));
         t.put_links(text_from_utf8("不是链接"));
         t.click("replaceButton");
     },
     2},
};

TEST_P(EscapeTest, ClosesOnceNothingIsLost) {
    const EscapeCase& c = GetParam();
    c.before(*this);
    ASSERT_TRUE(window_.isVisible());
    set_pane(1, Text());

    escape();
    if (c.escapes_to_close == 1) {
        EXPECT_FALSE(window_.isVisible());
        return;
    }
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(pane(1), qs(c.first_escape_says));
    const QString code = shown("codeBox");
    const QString links = shown("linkBox");
    escape();
    EXPECT_FALSE(window_.isVisible());
    // Closing changes neither box.
    EXPECT_EQ(shown("codeBox"), code);
    EXPECT_EQ(shown("linkBox"), links);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using EscapeTiming = WindowTest;

// A second Esc long after the first is a first Esc again.
TEST_F(EscapeTiming, ASecondEscapeCountsOnlySoonAfterTheFirst) {
    paste("codeBox", qs(kTwoTags));
    auto* code = find<QWidget>("codeBox");

    press_key(code, Qt::Key_Escape);
    now_ += 3s;
    press_key(code, Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible()) << "3 s after the first";

    window_.show();
    press_key(code, Qt::Key_Escape);
    now_ += 3001ms;
    set_pane(1, Text());
    press_key(code, Qt::Key_Escape);
    EXPECT_TRUE(window_.isVisible()) << "just over 3 s after the first";
    EXPECT_EQ(pane(1), qs(kSecondEscape));
    now_ += 2s;
    press_key(code, Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible());

    // Shown again, the window asks again.
    window_.show();
    press_key(code, Qt::Key_Escape);
    EXPECT_TRUE(window_.isVisible());
}

// The close button closes at once, as it always has.
TEST_F(EscapeTiming, CloseButtonClosesAtOnceWithWorkInTheBoxes) {
    paste("codeBox", qs(kTwoTags));
    paste("linkBox", qs("http://up/1.jpg"));
    EXPECT_TRUE(window_.close());
    EXPECT_FALSE(window_.isVisible());
}

}  // namespace
}  // namespace kelvane::testing
