// Smart mode through the window with real files and real downloads from slow
// local servers: during the run the window paints and shows progress, drops
// the user's input, and can be closed without a half-written clipboard.

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_test_support.h"
#include "platform/measured_picture_sizes.h"
#include "platform/picture_server.h"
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
// and one that keeps a run waiting for ten seconds.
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
    PictureServer stalled{picture_bodies, 10s};
    PictureBox box;
    MeasuredPictureSizes measured{box};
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
        paste("编辑框1", code_with([](int n) { return "images/page_" + two_digits(n) + ".jpg"; }));
        script_chooser({text_from_utf8(folder.file("page_01.jpg"))});
        click("超级按钮1");
        ASSERT_TRUE(enabled("按钮2"));
        QString links;
        for (int n = kPictures; n >= 1; --n) {
            links += QString::fromStdString(server.url("/p" + std::to_string(n) + ".jpg"));
            if (n > 1) links += u'\n';
        }
        paste("编辑框2", links);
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

    // Presses 按钮2 and calls `tick` every 20 ms until the run has ended.
    std::chrono::milliseconds run_with(const std::function<void()>& tick) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, tick);
        timer.start(20);
        const auto start = std::chrono::steady_clock::now();
        click("按钮2");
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
        press_key(find<QWidget>("编辑框1"), key, modifiers, text);
    }

    bool downloading() { return pane(1).startsWith(qs("正在下载图片 ")); }

    static QString with_crlf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }
};

TEST_F(SmartRunTest, PaneOneShowsTheDownloadsWhileTheWindowPaintsThenTheUsualMessage) {
    prepare(slow);
    PaintCounter painted(window_);
    std::vector<QString> shown_in_pane;
    run_with([&] { shown_in_pane.push_back(pane(1)); });

    const QRegularExpression progress(qs("^正在下载图片 (\\d+)/20\\.\\.\\.$"));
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
    EXPECT_EQ(shown("编辑框1"), replaced_code(slow));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
    EXPECT_EQ(shown("编辑框2"), QString());
    EXPECT_EQ(path_box(), QString());
}

TEST_F(SmartRunTest, InputDuringTheRunIsDropped) {
    prepare(slow);
    bool sent = false;
    run_with([&] {
        if (sent || !downloading()) return;
        sent = true;
        mouse_click("按钮1");  // clear the code
        mouse_click("单选框2");  // sequence mode
        type_into_code(Qt::Key_End, Qt::ControlModifier);
        type_into_code(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        type_into_code(Qt::Key_A, Qt::ControlModifier);
        type_into_code(Qt::Key_Delete);
    });

    ASSERT_TRUE(sent);
    EXPECT_EQ(shown("编辑框1"), replaced_code(slow));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
    EXPECT_TRUE(checked("单选框1"));
    EXPECT_FALSE(checked("单选框2"));
    EXPECT_EQ(pane(1), qs(kDone));

    // The same input once the run is over is acted on.
    type_into_code(Qt::Key_End, Qt::ControlModifier);
    type_into_code(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(shown("编辑框1"), replaced_code(slow) + u'x');
    mouse_click("按钮1");
    EXPECT_EQ(shown("编辑框1"), QString());
}

TEST_F(SmartRunTest, CloseDuringTheRunEndsItWithoutTouchingTheClipboard) {
    const struct {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"close()", [this] { window_.close(); }},
        {"Esc", [this] { type_into_code(Qt::Key_Escape); }},
        {"close event", [this] {
             QCloseEvent event;
             QApplication::sendEvent(&window_, &event);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        window_.show();
        prepare(stalled);
        const QString links = shown("编辑框2");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        bool closed = false;
        const auto took = run_with([&] {
            if (closed || !downloading()) return;
            closed = true;
            way.close();
        });

        ASSERT_TRUE(closed);
        EXPECT_LT(took, 5s) << "the downloads in flight give up";
        EXPECT_FALSE(window_.isVisible());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_NE(pane(1), qs(kDone));
        EXPECT_EQ(shown("编辑框2"), links);
    }

    // A window shown again runs to the end.
    window_.show();
    prepare(slow);
    run_with([] {});
    EXPECT_EQ(pane(1), qs(kDone));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(replaced_code(slow)));
}

}  // namespace
}  // namespace kelvane::testing
