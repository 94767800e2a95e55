// Smart mode's local pictures found and measured on disk, in folders named as
// users name them, with Chinese file names.

#include <filesystem>
#include <fstream>
#include <string>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "engine/smart_mode.h"
#include "platform/scratch_folder.h"
#include "platform/system_picture_probe.h"
#include "text/encoding.h"

namespace kelvane::testing {
namespace {

void put(const std::string& utf8_name, const std::string& bytes) {
    std::filesystem::create_directories(native_path(utf8_name).parent_path());
    std::ofstream(native_path(utf8_name), std::ios::binary) << bytes;
}

std::string png_bytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return encoded.toStdString();
}

TEST(LocalLookup, FindsAndMeasuresSlicesUnderUsersFolderNames) {
    ScratchFolder folder;
    const std::string images = folder.file("新建文件夹 (2)/详情页 切片/images");
    put(images + "/详情_01.jpg", std::string(101, 'a'));
    put(images + "/详情_02.jpg", std::string(202, 'b'));
    put(images + "/背景 #1&'.png", std::string(303, 'c'));
    put(images + "/50% off.gif", std::string(404, 'd'));
    put(images + "/切片 (3).png", png_bytes());

    const Text code = text_from_utf8(
        "<img src=\"images/详情_01.jpg\"><img src=\"images\\详情_02.jpg\">"
        "<td background=\"images/背景 %231&'.png\"><img src=\"images/50%25 off.gif\">"
        "<img src=\"images/%E5%88%87%E7%89%87%20(3).png\"><img src=\"images/详情_09.jpg\">");
    SystemPictureProbe probe;
    const std::optional<LocalPictures> local =
        find_local_pictures(code, text_from_utf8(images + "/详情_01.jpg"), probe);
    ASSERT_TRUE(local);
    const std::int64_t png_size = static_cast<std::int64_t>(png_bytes().size());
    EXPECT_EQ(local->sizes, (std::vector<std::int64_t>{101, 202, 303, 404, png_size, 0}));
    ASSERT_EQ(local->pictures.size(), 6u);

    // The picture itself is read from there when its content is compared.
    EXPECT_TRUE(probe.local_print(local->pictures[4].local_path));
    EXPECT_FALSE(probe.local_print(local->pictures[5].local_path));
}

}  // namespace
}  // namespace kelvane::testing
