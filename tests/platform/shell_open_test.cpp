#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

// Stands in for the desktop's handler of a URL scheme and records each request.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class ShellOpenTest : public ::testing::Test {
protected:
    ShellOpenTest() {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "open");
    }
    ~ShellOpenTest() override {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    UrlRecorder recorder_;
};

TEST_F(ShellOpenTest, LocalPathsOpenAsFileUrlsAndLinksAsThemselves) {
    struct Case {
        const char* target;  // UTF-8
        QUrl expected;
    };
    const Case cases[] = {
        {"/tmp/预览/yl.html", QUrl::fromLocalFile(QString::fromUtf8("/tmp/预览/yl.html"))},
        {"/tmp/a#b%20c.html", QUrl::fromLocalFile(QStringLiteral("/tmp/a#b%20c.html"))},
        {"yl.html", QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("yl.html")))},
        {"https://img.example.com/a.jpg", QUrl(QStringLiteral("https://img.example.com/a.jpg"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        recorder_.opened.clear();
        EXPECT_TRUE(shell_open(text_from_utf8(c.target)));
        ASSERT_EQ(recorder_.opened.size(), 1);
        EXPECT_EQ(recorder_.opened.front(), c.expected);
    }
}

TEST_F(ShellOpenTest, EmptyTargetOpensNothing) {
    EXPECT_FALSE(shell_open(Text()));
    EXPECT_TRUE(recorder_.opened.isEmpty());
}

// Without a handler the offscreen platform can open nothing, and says so.
TEST(ShellOpen, ReportsWhenNothingCouldOpenTheTarget) {
    EXPECT_FALSE(shell_open(Text("/tmp/kelvane-no-handler.html")));
}

}  // namespace
}  // namespace kelvane

#include "shell_open_test.moc"
