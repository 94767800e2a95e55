#include "platform/file_url.h"

#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

// Folders as users name them: the URL is plain ASCII with nothing an HTML
// attribute or a CSS url() could take for its end, and leads back to the file.
TEST(FileUrl, EncodesEverythingAPageCouldMisreadAndLeadsBackToTheFile) {
    struct Case {
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"/home/u/page_01.jpg", "file:///home/u/page_01.jpg"},
        {"/home/u/新建文件夹 (2)/详情页 切片/images/01.jpg",
         "file:///home/u/%E6%96%B0%E5%BB%BA%E6%96%87%E4%BB%B6%E5%A4%B9%20%282%29/"
         "%E8%AF%A6%E6%83%85%E9%A1%B5%20%E5%88%87%E7%89%87/images/01.jpg"},
        {"/tmp/#1 100%/a&b 'c' \"d\".png", "file:///tmp/%231%20100%25/a%26b%20%27c%27%20%22d%22.png"},
        {"/tmp/x;y=z,w+v@u!$*[].gif", "file:///tmp/x%3By%3Dz%2Cw%2Bv%40u%21%24%2A%5B%5D.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = file_url(text_from_utf8(c.path));
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode).toLocalFile(),
                  QString::fromUtf8(c.path));
    }
    EXPECT_EQ(file_url(Text()), "");
}

}  // namespace
}  // namespace kelvane
