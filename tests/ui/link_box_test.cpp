// The link box keeps what the user puts there: the instructions are only
// shown while it is empty, and every link is cleaned before it is written
// into a tag, in both modes.

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include "ui/multi_line_edit.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using LinkBox = WindowTest;

// Typed links stay through a mode switch, with their undo history.
TEST_F(LinkBox, LinksTypedBeforeChoosingTheModeStay) {
    auto* links = find<QPlainTextEdit>("linkBox");
    ASSERT_NE(links, nullptr);
    links->setFocus();
    for (const QChar c : QStringLiteral("http://a")) press_key(links, 0, Qt::NoModifier, QString(c));

    click("sequenceMode");
    EXPECT_EQ(shown("linkBox"), QStringLiteral("http://a"));
    EXPECT_TRUE(links->placeholderText().contains(qs("\n3.在图片空间右上角")));
    click("smartMode");
    EXPECT_EQ(shown("linkBox"), QStringLiteral("http://a"));
    EXPECT_TRUE(links->document()->isUndoAvailable());

    // Emptied by a double-click, the box shows the current mode's instructions again.
    double_click(links);
    EXPECT_EQ(link_text(), Text());
    EXPECT_TRUE(links->placeholderText().startsWith(qs("使用说明：")));
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The empty box is repainted with the new mode's instructions at once.
TEST_F(LinkBox, ModeSwitchRepaintsTheInstructions) {
    auto* links = find<QPlainTextEdit>("linkBox");
    ASSERT_NE(links, nullptr);
    for (const char* mode : {"sequenceMode", "smartMode"}) {
        SCOPED_TRACE(mode);
        QCoreApplication::processEvents();
        PaintCounter painted(links->viewport());
        click(mode);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (painted.paints > 0) loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_GT(painted.paints, 0);
    }
}

// Links pasted into the empty box in sequence mode pair from the first picture.
TEST_F(LinkBox, PastedLinksPairFromTheFirstPicture) {
    click("sequenceMode");
    paste("codeBox", qs("<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\">"));
    paste("linkBox", qs("http://up/1.jpg\nhttp://up/2.jpg"));

    ASSERT_TRUE(replace_and_wait());

    EXPECT_EQ(shown("codeBox"), qs("<img src=\"http://up/1.jpg\"><img src=\"http://up/2.jpg\">"));
    EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
}

// Pane 1 counts the lines without a link and points to its tooltip, which names each.
TEST_F(LinkBox, LinesWithoutALinkAreNamedInTheTooltip) {
    click("sequenceMode");
    paste("codeBox", qs("<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\">"));
    paste("linkBox", qs("详情页图片：\nhttp://up/1.jpg\nhttp://up/2.jpg\n共 2 张"));

    ASSERT_TRUE(replace_and_wait());

    EXPECT_EQ(shown("codeBox"), qs("<img src=\"http://up/1.jpg\"><img src=\"http://up/2.jpg\">"));
    EXPECT_EQ(pane(1), qs("2 行不是链接（第 1 行“详情页图片：”等，见提示），未使用（已留在下框）；替换完成并已复制..."));
    const QStringList tip = find<StatusBar>("statusBar")->pane(1)->toolTip().split(u'\n');
    EXPECT_TRUE(tip.contains(qs("第 1 行“详情页图片：”：不是链接，未使用"))) << tip.join(u'\n').toStdString();
    EXPECT_TRUE(tip.contains(qs("第 4 行“共 2 张”：不是链接，未使用"))) << tip.join(u'\n').toStdString();
}

// A tab is never part of a link: Tab in the link box moves the focus on.
// The code box keeps Tab for typing.
TEST_F(LinkBox, TabLeavesTheLinkBoxAndTypesInTheCodeBox) {
    auto* links = find<QPlainTextEdit>("linkBox");
    auto* code = find<QPlainTextEdit>("codeBox");
    ASSERT_NE(links, nullptr);
    ASSERT_NE(code, nullptr);
    links->setFocus();
    ASSERT_EQ(window_.focusWidget(), links);
    press_key(links, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_NE(window_.focusWidget(), links);
    EXPECT_EQ(link_text(), Text());

    code->setFocus();
    press_key(code, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(window_.focusWidget(), code);
    EXPECT_EQ(code_text(), Text("\t"));
}

// The instructions show whole inside the empty box, whatever the size of the
// window's font: at the box's own size when they fit, else smaller. Looked at
// as the box draws them (its viewport grabbed): the eight lines, the last one
// clear of the bottom edge.
TEST_F(LinkBox, InstructionsShowWholeAtAnyFontSize) {
    auto* links = find<MultiLineEdit>("linkBox");
    ASSERT_NE(links, nullptr);
    for (const int pixels : {12, 16, 18, 24}) {
        QFont font = links->font();
        font.setPixelSize(pixels);
        links->setFont(font);
        for (const char* mode : {"sequenceMode", "smartMode"}) {
            SCOPED_TRACE(std::to_string(pixels) + " px, " + mode);
            click(mode);
            const QFont shown_in = links->instructions_font();
            EXPECT_LE(QFontInfo(shown_in).pixelSize(), pixels);
            EXPECT_GE(QFontInfo(shown_in).pixelSize(), 10);

            const QImage shown = links->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb paper = shown.pixel(shown.width() - 1, shown.height() - 1);
            std::vector<std::pair<int, int>> lines;  // first and last row of each line's ink
            bool inked = false;
            for (int y = 0; y < shown.height(); ++y) {
                bool row = false;
                for (int x = 0; x < shown.width() && !row; ++x) row = shown.pixel(x, y) != paper;
                if (row && !inked) lines.emplace_back(y, y);
                if (row) lines.back().second = y;
                inked = row;
            }
            ASSERT_GE(lines.size(), 8u);
            EXPECT_LT(lines.back().second, shown.height() - 1) << "the last line is cut at the edge";
            EXPECT_GT(lines.back().second, shown.height() / 2) << "eight lines fill most of the box";
            EXPECT_TRUE(links->toolTip().isEmpty());
        }
    }
}

// Should the box be too small for the instructions at any readable size, its
// tooltip gives them whole while they show.
TEST_F(LinkBox, InstructionsTooLargeForTheBoxAreInItsTooltip) {
    auto* links = find<MultiLineEdit>("linkBox");
    ASSERT_NE(links, nullptr);
    links->resize(links->width(), 60);
    EXPECT_EQ(links->toolTip(), links->placeholderText());
    paste("linkBox", qs("http://up/1.jpg"));
    EXPECT_TRUE(links->toolTip().isEmpty());
    double_click(links);
    EXPECT_EQ(links->toolTip(), links->placeholderText());
}

struct DirtyLink {
    const char* pasted;  // as the user pastes it, UTF-8
    const char* link;    // what the tag receives
};

const DirtyLink kDirtyLinks[] = {
    {"  \"http://up/a.jpg\"  ", "http://up/a.jpg"},
    {"\t'http://up/b.jpg'\t", "http://up/b.jpg"},
    {"\u3000\u201Chttp://up/c.jpg\u201D\u3000", "http://up/c.jpg"},
    {"<http://up/d.jpg>", "http://up/d.jpg"},
    {"http://up/e f.jpg", "http://up/e%20f.jpg"},
    {"http://up/g.jpg\" onerror=\"alert(1)", "http://up/g.jpg%22%20onerror=%22alert(1)"},
    // Markup after a link is no part of it.
    {"http://up/h.jpg'><script>", "http://up/h.jpg"},
};

// The code of one tag per dirty link, each with `src(i)`.
template <typename Src>
QString tags(Src src) {
    QString code;
    for (std::size_t i = 0; i < std::size(kDirtyLinks); ++i) {
        code += QStringLiteral("<img src=\"") + src(i) + QStringLiteral("\" alt=\"\">\n");
    }
    return code;
}

QString local_src(std::size_t i) { return QStringLiteral("images/p_%1.jpg").arg(i + 1, 2, 10, QChar(u'0')); }

TEST_F(LinkBox, DirtyLinksAreCleanedInBothModes) {
    const QString code = tags(local_src);
    const QString want = tags([](std::size_t i) { return qs(kDirtyLinks[i].link); });
    QString pasted;
    QString reversed;
    for (std::size_t i = 0; i < std::size(kDirtyLinks); ++i) {
        pasted += qs(kDirtyLinks[i].pasted) + u'\n';
        reversed = qs(kDirtyLinks[i].pasted) + u'\n' + reversed;
        // Smart mode downloads the cleaned link: only that one has a size.
        const std::string local = "/pics/" + local_src(i).mid(7).toStdString();
        sizes_.local[local] = static_cast<std::int64_t>(1000 + i);
        sizes_.links[text_from_utf8(kDirtyLinks[i].link).bytes()] = static_cast<std::int64_t>(1000 + i);
    }

    for (const char* mode : {"sequenceMode", "smartMode"}) {
        SCOPED_TRACE(mode);
        click(mode);
        paste("codeBox", code);
        if (std::string_view(mode) == "smartMode") {
            script_chooser({Text("/pics/p_01.jpg")});
            click("choosePictureButton");
            paste("linkBox", reversed);  // any order
        } else {
            paste("linkBox", pasted);
        }

        ASSERT_TRUE(replace_and_wait());

        EXPECT_EQ(shown("codeBox"), want);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(want).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
    }
    for (const Text& asked : sizes_.links_asked) {
        EXPECT_TRUE(sizes_.links.contains(asked.bytes())) << "downloaded as pasted: " << text_to_utf8(asked);
    }
}

}  // namespace
}  // namespace kelvane::testing
