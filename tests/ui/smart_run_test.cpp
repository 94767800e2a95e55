// Smart mode through the window with real files and real downloads from slow
// local servers: during the run the window paints and shows progress, keeps
// the controls that would change the run disabled, and can be closed at once
// without a half-written clipboard.

#include <QClipboard>
#include <QTest>
#include <QWindow>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_test_support.h"
#include "platform/system_picture_probe.h"
#include "platform/picture_server.h"
#include "ui/replace_run.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kPictures = 20;
const char* const kDone = "替换完成并已复制...";

std::size_t picture_size(int n) { return 20'000 + (static_cast<std::size_t>(n) * 7'919) % 280'000; }

std::string two_digits(int n) {
    std::string digits = std::to_string(n);
    return n < 10 ? "0" + digits : digits;
}

// "/p<n>.jpg" serves picture n.
std::optional<std::string> picture_bodies(std::string_view target) {
    if (!target.starts_with("/p") || !target.ends_with(".jpg")) return std::nullopt;
    return sample_bytes(picture_size(std::stoi(std::string(target.substr(2, target.size() - 6)))));
}

// The pictures on disk, and on two servers: one that answers after 250 ms
// and one that keeps a run waiting longer than any test may last.
struct SlowPictures {
    SlowPictures() {
        bypass_proxy_for_loopback();
        for (int n = 1; n <= kPictures; ++n) {
            std::ofstream(folder.file("page_" + two_digits(n) + ".jpg"), std::ios::binary)
                << sample_bytes(picture_size(n));
        }
    }

    ScratchFolder folder;
    PictureServer slow{picture_bodies, 250ms};
    PictureServer stalled{picture_bodies, 1h};
    SystemPictureProbe measured;
};

// Counts the paint events of a window's widgets while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QWidget& window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->window() == &window_) ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& window_;
};

class SmartRunTest : protected SlowPictures, public WindowTest {
protected:
    SmartRunTest() : WindowTest(measured) {}

    // Slice code for every picture, the first picture picked, and the links
    // of `server` pasted in reverse order.
    void prepare(const PictureServer& server) {
        ASSERT_GT(server.port(), 0);
        paste("codeBox", code_with([](int n) { return "images/page_" + two_digits(n) + ".jpg"; }));
        script_chooser({text_from_utf8(folder.file("page_01.jpg"))});
        click("choosePictureButton");
        ASSERT_TRUE(enabled("replaceButton"));
        QString links;
        for (int n = kPictures; n >= 1; --n) {
            links += QString::fromStdString(server.url("/p" + std::to_string(n) + ".jpg"));
            if (n > 1) links += u'\n';
        }
        paste("linkBox", links);
    }

    QString code_with(const std::function<std::string(int)>& src) const {
        QString code = QStringLiteral("<table>\n");
        for (int n = 1; n <= kPictures; ++n) {
            code += QString::fromStdString("<tr><td><img src=\"" + src(n) + "\" alt=\"\"></td></tr>\n");
        }
        return code + QStringLiteral("</table>");
    }
    QString replaced_code(const PictureServer& server) const {
        return code_with([&server](int n) { return server.url("/p" + std::to_string(n) + ".jpg"); });
    }

    // Presses the replace button and calls `tick` at each progress message
    // the window has just shown, and every 20 ms besides, until the run has
    // ended or was cancelled (a minute at most).
    std::chrono::milliseconds run_with(const std::function<void()>& tick) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { tick(); });
        // Connected after the window's own: the pane shows the message already.
        const auto* run = window_.findChild<ReplaceRun*>();
        const QMetaObject::Connection progress =
            run == nullptr ? QMetaObject::Connection() : QObject::connect(run, &ReplaceRun::progress, [&] { tick(); });
        const auto start = std::chrono::steady_clock::now();
        click("replaceButton");
        timer.start(20);
        // A run still going after it fails the test that called.
        (void)QTest::qWaitFor([this] { return !window_.replace_running(); }, 60'000);
        QObject::disconnect(progress);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // A click as the user makes it: press and release over the widget.
    void mouse_click(const char* utf8_name) {
        QWidget* widget = find<QWidget>(utf8_name);
        if (widget == nullptr) return;
        const QPointF centre = QRectF(widget->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    void type_into_code(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        press_key(find<QWidget>("codeBox"), key, modifiers, text);
    }

    bool downloading() { return pane(1).startsWith(qs("正在下载图片 ")); }

    static QString with_crlf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }
};

TEST_F(SmartRunTest, PaneOneShowsTheDownloadsWhileTheWindowPaintsThenTheUsualMessage) {
    prepare(slow);
    PaintCounter painted(window_);
    std::vector<QString> shown_in_pane;
    run_with([&] { shown_in_pane.push_back(pane(1)); });

    const QRegularExpression progress(qs("^正在下载图片 (\\d+)/20\\.\\.\\.（按 Esc 取消）$"));
    int last_done = -1;
    bool part_way = false;
    for (const QString& text : shown_in_pane) {
        const QRegularExpressionMatch match = progress.match(text);
        if (!match.hasMatch()) continue;
        const int done = match.captured(1).toInt();
        EXPECT_GE(done, last_done) << text.toStdString();
        last_done = done;
        part_way = part_way || (done > 0 && done < kPictures);
    }
    EXPECT_TRUE(part_way) << "twenty downloads at sixteen at a time end in two rounds";
    EXPECT_GT(painted.paints, 0);

    EXPECT_EQ(pane(1), qs(kDone));
    EXPECT_EQ(shown("codeBox"), replaced_code(slow));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
    EXPECT_EQ(shown("linkBox"), QString());
    // The picked picture stays picked for a re-run.
    EXPECT_EQ(path_box(), QString::fromStdString(folder.file("page_01.jpg")));
    EXPECT_TRUE(enabled("replaceButton"));
}

// A re-run is a normal step: one upload was missing, the user adds it and
// presses the button again without a new pick. Only that link is downloaded.
TEST_F(SmartRunTest, ReRunWithTheMissingUploadNeedsNoNewPick) {
    prepare(slow);
    const QString missing = QString::fromStdString(slow.url("/p5.jpg"));
    paste("linkBox", shown("linkBox").remove(missing + u'\n'));
    run_with([] {});
    EXPECT_EQ(pane(1), qs("替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."));
    const std::size_t asked = slow.targets().size();

    ASSERT_TRUE(enabled("replaceButton"));
    paste("linkBox", missing);
    run_with([] {});

    EXPECT_EQ(shown("codeBox"), replaced_code(slow));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
    EXPECT_EQ(pane(1), qs("19 张已是网络图片（未改动）；其余替换完成并已复制..."));
    const std::vector<std::string> targets = slow.targets();
    ASSERT_GT(targets.size(), asked);
    for (std::size_t k = asked; k < targets.size(); ++k) EXPECT_EQ(targets[k], "/p5.jpg");
}

// A picture picked from a folder that holds none of the code's pictures: the
// pick says so, the run ends at once, and no request reaches the server.
TEST_F(SmartRunTest, WrongFolderDownloadsNothingAndSaysSo) {
    ScratchFolder elsewhere;
    for (const char* name : {"详情页_01.jpg", "cover.jpg"}) {
        std::ofstream(elsewhere.file(name), std::ios::binary) << sample_bytes(1000);
    }
    prepare(slow);
    script_chooser({text_from_utf8(elsewhere.file("详情页_01.jpg"))});
    click("choosePictureButton");
    EXPECT_EQ(pane(1), qs("此图片所在文件夹中找到 0/20 张同名图片；1 张只有编号相同，请确认选择的是本代码的切片图片..."));
    script_chooser({text_from_utf8(elsewhere.file("cover.jpg"))});
    click("choosePictureButton");
    EXPECT_EQ(pane(1), qs("此图片所在文件夹中只找到代码中 0/20 张图片，请确认选择的是本代码的切片图片..."));
    const QString code = shown("codeBox");
    const QString links = shown("linkBox");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    run_with([] {});

    EXPECT_EQ(pane(1), qs("此图片所在文件夹中没有找到代码中的图片（0/20），未下载链接，请确认选择的是本代码的切片图片..."));
    EXPECT_EQ(slow.connections(), 0);
    EXPECT_TRUE(slow.targets().empty());
    EXPECT_EQ(shown("codeBox"), code);
    EXPECT_EQ(shown("linkBox"), links);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(enabled("replaceButton"));
}

TEST_F(SmartRunTest, ControlsThatWouldChangeTheRunAreDisabledMeanwhile) {
    prepare(slow);
    bool sent = false;
    run_with([&] {
        if (sent || !downloading()) return;
        sent = true;
        for (const char* name : {"replaceButton", "clearCodeButton", "smartMode", "sequenceMode", "choosePictureButton"}) {
            EXPECT_FALSE(enabled(name)) << name;
        }
        for (const char* name : {"copyCodeButton", "previewButton"}) EXPECT_TRUE(enabled(name)) << name;
        EXPECT_TRUE(find<QPlainTextEdit>("codeBox")->isReadOnly());
        EXPECT_TRUE(find<QPlainTextEdit>("linkBox")->isReadOnly());
        mouse_click("clearCodeButton");
        mouse_click("sequenceMode");
        type_into_code(Qt::Key_End, Qt::ControlModifier);
        type_into_code(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        type_into_code(Qt::Key_A, Qt::ControlModifier);
        type_into_code(Qt::Key_Delete);
        double_click(find<QPlainTextEdit>("linkBox"));
    });

    ASSERT_TRUE(sent);
    EXPECT_EQ(shown("codeBox"), replaced_code(slow));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
    EXPECT_TRUE(checked("smartMode"));
    EXPECT_FALSE(checked("sequenceMode"));
    EXPECT_EQ(pane(1), qs(kDone));

    // Once the run is over the same input is acted on.
    EXPECT_FALSE(find<QPlainTextEdit>("codeBox")->isReadOnly());
    type_into_code(Qt::Key_End, Qt::ControlModifier);
    type_into_code(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(shown("codeBox"), replaced_code(slow) + u'x');
    mouse_click("clearCodeButton");
    EXPECT_EQ(shown("codeBox"), QString());
}

TEST_F(SmartRunTest, CloseDuringTheRunEndsItWithoutTouchingTheClipboard) {
    const struct {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"close()", [this] { window_.close(); }},
        {"close from the desktop", [this] {
             QCloseEvent event;
             QApplication::sendEvent(window_.windowHandle(), &event);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        window_.show();
        prepare(stalled);
        const QString links = shown("linkBox");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        bool closed = false;
        bool ran_on = true;
        run_with([&] {
            if (closed || !downloading()) return;
            closed = true;
            way.close();
            ran_on = window_.replace_running();
        });

        ASSERT_TRUE(closed);
        EXPECT_FALSE(ran_on) << "closing ends the run at once";
        EXPECT_FALSE(window_.isVisible());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_NE(pane(1), qs(kDone));
        EXPECT_EQ(shown("linkBox"), links);
    }

    // A window shown again runs to the end.
    window_.show();
    prepare(slow);
    run_with([] {});
    EXPECT_EQ(pane(1), qs(kDone));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
}

// Esc during a run stops the run only: the window stays with both boxes and
// the clipboard as before the click, and the next run goes to its end.
TEST_F(SmartRunTest, EscDuringTheRunCancelsItAndKeepsTheWindow) {
    prepare(stalled);
    const QString code = shown("codeBox");
    const QString links = shown("linkBox");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    bool pressed = false;
    run_with([&] {
        if (pressed || !downloading()) return;
        pressed = true;
        type_into_code(Qt::Key_Escape);
    });

    ASSERT_TRUE(pressed);
    EXPECT_FALSE(window_.replace_running());
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(pane(1), qs("已取消替换，代码、链接和剪贴板都没有改动..."));
    EXPECT_EQ(shown("codeBox"), code);
    EXPECT_EQ(shown("linkBox"), links);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(path_box(), QString::fromStdString(folder.file("page_01.jpg")));
    for (const char* name : {"replaceButton", "clearCodeButton", "smartMode", "sequenceMode", "choosePictureButton"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
    EXPECT_FALSE(find<QPlainTextEdit>("codeBox")->isReadOnly());

    // Esc with no run closes the window: with the work still in the boxes,
    // at the second press.
    type_into_code(Qt::Key_Escape);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(pane(1), qs("再按一次 Esc 关闭窗口，框中的代码和链接不会保留"));
    type_into_code(Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible());

    window_.show();
    prepare(slow);
    run_with([] {});
    EXPECT_EQ(pane(1), qs(kDone));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
}

// The program ends by destroying its window: a run waiting on a server that
// never answers must not hold that up. The stalled server outwaits the test's
// time limit, so a window that waited for it fails the test.
TEST(SmartRunClose, WindowClosedDuringDownloadsIsDestroyedWithoutWaitingForTheServer) {
    SlowPictures pictures;
    auto window = std::make_unique<MainWindow>(WindowServices{
        .picture_probe = pictures.measured,
        .choose_file = [&](const Text&) { return std::optional<Text>(text_from_utf8(pictures.folder.file("page_01.jpg"))); },
        .open_file = [](const Text&) { return true; },
        .set_clipboard_text = [](const Text&) {
            ADD_FAILURE() << "the clipboard was written";
            return true;
        },
    });
    window->show();
    auto* code = window->findChild<QPlainTextEdit*>(qs("codeBox"));
    auto* links = window->findChild<QPlainTextEdit*>(qs("linkBox"));
    ASSERT_TRUE(code && links);
    code->setPlainText(qs("<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\">"));
    links->setPlainText(QString::fromStdString(pictures.stalled.url("/p1.jpg") + "\n" + pictures.stalled.url("/p2.jpg")));
    window->findChild<QAbstractButton*>(qs("choosePictureButton"))->click();
    window->findChild<QAbstractButton*>(qs("replaceButton"))->click();
    ASSERT_TRUE(window->replace_running());
    // Until both downloads wait on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.stalled.connections() == 2; }, 60'000));

    window->close();
    window.reset();
}

}  // namespace
}  // namespace kelvane::testing
