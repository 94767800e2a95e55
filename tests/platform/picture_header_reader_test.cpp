// A local slice's format and pixel size from its file's header.

#include "platform/picture_header_reader.h"

#include <fstream>
#include <string>

#include <QImageWriter>
#include <gtest/gtest.h>

#include "platform/scratch_folder.h"
#include "support/sliced_design.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::design_slices;
using testing::encode;

// A JPEG as Photoshop saves one with its metadata: `blocks` APP13 segments of
// 60,000 bytes each between the start of the file and the frame header.
std::string with_photoshop_metadata(const std::string& jpeg, int blocks) {
    std::string out = jpeg.substr(0, 2);  // SOI
    for (int i = 0; i < blocks; ++i) {
        const std::string data = std::string("Photoshop 3.0", 14) + std::string(60'000 - 14, '\x20');
        const std::size_t length = data.size() + 2;
        out += "\xFF\xED";
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        out += data;
    }
    return out + jpeg.substr(2);
}

// A colour bar saved as GIF (Qt writes no GIF): its header, a two-colour
// table and a first run of pixels.
std::string gif_bar(int width, int height) {
    const auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00\xD9\x30\x25\xFF\xFF\xFF", 9);
    gif += "\x2C" + le16(0) + le16(0) + le16(width) + le16(height) + std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);
    return gif;
}

TEST(PictureHeaderReader, ReadsFormatAndPixelSizeFromTheHeaderAlone) {
    testing::ScratchFolder folder;
    const std::vector<QImage> slices = design_slices(750, {320, 90}, 42);
    const std::string jpeg = encode(slices[0], "jpeg", 85);
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        int width;
        int height;
    };
    std::vector<Case> cases = {
        {"详情_01.jpg", jpeg, "jpeg", 750, 320},
        {"详情_02.png", encode(slices[1], "png"), "png", 750, 90},
        {"bar.gif", gif_bar(750, 30), "gif", 750, 30},
        {"old.bmp", encode(slices[1], "bmp"), "bmp", 750, 90},
        // Its frame header 180 KB in, past the first look at the file.
        {"with metadata.jpg", with_photoshop_metadata(jpeg, 3), "jpeg", 750, 320},
        // Saved as PNG under a .jpg name: the header tells.
        {"详情_03.jpg", encode(slices[1], "png"), "png", 750, 90},
        {"notes.jpg", "这不是图片，是切图时的备注", "", 0, 0},
        {"empty.jpg", "", "", 0, 0},
    };
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        cases.push_back({"详情_04.webp", encode(slices[0], "webp", 80), "webp", 750, 320});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.file(c.name);
        std::ofstream(testing::native_path(file), std::ios::binary) << c.bytes;
        const PictureHeader header = read_picture_header(text_from_utf8(file));
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.bytes, static_cast<std::int64_t>(c.bytes.size()));
    }
    const PictureHeader missing = read_picture_header(text_from_utf8(folder.file("gone.jpg")));
    EXPECT_FALSE(missing.read());
    EXPECT_EQ(missing.bytes, 0);
}

}  // namespace
}  // namespace kelvane
