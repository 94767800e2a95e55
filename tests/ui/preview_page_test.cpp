// The preview's pictures pointed at where they lie, from folders named as
// users name them.

#include <filesystem>
#include <fstream>
#include <string>

#include <QUrl>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "text/encoding.h"
#include "ui/preview_page.h"

namespace kelvane::testing {
namespace {

void put(const std::string& utf8_name) {
    std::filesystem::create_directories(native_path(utf8_name).parent_path());
    std::ofstream(native_path(utf8_name), std::ios::binary) << "picture";
}

// The srcs of `page`'s img tags, each up to its closing quote.
std::vector<std::string> srcs(const std::string& page) {
    std::vector<std::string> found;
    for (std::size_t at = page.find("src="); at != std::string::npos; at = page.find("src=", at + 1)) {
        const char quote = page[at + 4];
        found.push_back(page.substr(at + 5, page.find(quote, at + 5) - at - 5));
    }
    return found;
}

TEST(PreviewPage, EverySliceBesideThePickedPictureOrThePageBecomesItsFileUrl) {
    ScratchFolder folder;
    const std::string images = folder.file("新建文件夹 (2)/详情页 切片/images");
    for (const char* name : {"/详情_01.jpg", "/详情_02.jpg", "/a&b's #1.jpg", "/50% (3).jpg"}) put(images + name);
    const std::string code =
        "<meta charset=\"utf-8\"><img src=\"images/详情_01.jpg\"><img src='images/详情_02.jpg'>"
        "<img src=\"images/a&b's %231.jpg\"><img src='images/50%25 (3).jpg'><img src=\"images/详情_09.jpg\">";
    const std::vector<std::string> want = {images + "/详情_01.jpg", images + "/详情_02.jpg",
                                           images + "/a&b's #1.jpg", images + "/50% (3).jpg"};

    for (const PageView& pictures :
         {PageView{.picked_picture = text_from_utf8(images + "/详情_01.jpg"), .page_folder = Text()},
          PageView{.picked_picture = Text(), .page_folder = text_from_utf8(folder.file("新建文件夹 (2)/详情页 切片"))}}) {
        SCOPED_TRACE(text_to_utf8(pictures.picked_picture) + text_to_utf8(pictures.page_folder));
        const std::vector<std::string> found = srcs(preview_page(text_from_utf8(code), pictures).bytes.data());
        ASSERT_EQ(found.size(), 5u);
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(found[i]);
            // Nothing in the URL that HTML would read otherwise: no quote, no entity.
            EXPECT_EQ(found[i].find_first_of("\"'&<> "), std::string::npos);
            const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(found[i]), QUrl::StrictMode);
            ASSERT_TRUE(url.isValid() && url.isLocalFile());
            EXPECT_EQ(url.toLocalFile().toStdString(), want[i]);
            EXPECT_TRUE(is_file(text_from_utf8(url.toLocalFile().toStdString())));
        }
        EXPECT_EQ(found[4], "images/详情_09.jpg");  // not found: left as it is
    }
}

}  // namespace
}  // namespace kelvane::testing
