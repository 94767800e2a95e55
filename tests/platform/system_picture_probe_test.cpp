#include "platform/system_picture_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_http_server.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// A small real JPEG.
std::string jpeg_bytes() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return encoded.toStdString();
}

const std::string kNotAPicture(1234, 'x');
const std::string kWithZeros("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12);
const std::string kErrorPage = "<html><body>404 Not Found</body></html>";

class SystemPictureProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", testing::kLoopback, 1);
        ::setenv("NO_PROXY", testing::kLoopback, 1);
        folder_ = std::filesystem::temp_directory_path() / ("kelvane-sizes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ASSERT_GT(server_.port(), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Writes `content` to `name` (UTF-8) in the test folder; gives its path as Text.
    Text local_file(const std::string& name, const std::string& content) const {
        const std::filesystem::path path = folder_ / name;  // native names are UTF-8
        std::ofstream(path, std::ios::binary) << content;
        return text_from_utf8(path.string());
    }

    std::string url(const std::string& path) const { return server_.url(path); }

    SystemPictureProbe sizes_;

private:
    std::filesystem::path folder_;
    testing::LocalHttpServer server_{[](httplib::Server& server) {
        server.Get("/images/page_01.jpg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(jpeg_bytes(), "image/jpeg");
        });
        server.Get("/images/page_02.jpg", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content(kErrorPage, "text/html");
        });
    }};
};

TEST_F(SystemPictureProbeTest, LocalSizeIsTheFileSize) {
    const struct {
        Text path;
        std::string content;
    } cases[] = {
        {local_file("page_01.jpg", jpeg_bytes()), jpeg_bytes()},
        {local_file("page_02.jpg", kNotAPicture), kNotAPicture},
        {local_file("切片_03.jpg", kWithZeros), kWithZeros},
        {text_from_utf8("/nonexistent/kelvane/page_04.jpg"), ""},
        {Text(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text_to_utf8(c.path));
        EXPECT_EQ(sizes_.local_size(c.path), static_cast<std::int64_t>(c.content.size()));
    }
}

// An error page's size is no picture's: only a 2xx body is measured.
TEST_F(SystemPictureProbeTest, LinkSizeIsTheBodyLengthOfASuccessOnly) {
    const struct {
        std::string link;
        LinkMeasure want;
    } cases[] = {
        {url("/images/page_01.jpg"),
         {.size = static_cast<std::int64_t>(jpeg_bytes().size()), .failure = DownloadFailure::none, .http_status = 200}},
        {url("/images/page_02.jpg"), {.size = 0, .failure = DownloadFailure::http_status, .http_status = 404}},
        {"images/page_03.jpg", {.size = 0, .failure = DownloadFailure::not_a_link, .http_status = 0}},
    };
    const std::atomic<bool> never(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto measures = sizes_.measure_links({text_from_utf8(c.link)}, {}, {}, never);
        ASSERT_TRUE(measures && measures->size() == 1);
        EXPECT_EQ(measures->front().size, c.want.size);
        EXPECT_EQ(measures->front().failure, c.want.failure);
        EXPECT_EQ(measures->front().http_status, c.want.http_status);
    }
}

// Encoded by Qt's writers as slicing tools and cameras save them.
std::string encoded(const QImage& image, const char* format,
                    QImageIOHandler::Transformations turned = QImageIOHandler::TransformationNone,
                    std::size_t metadata_bytes = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turned);
    // Two comments before the frame header, as a camera's metadata comes first.
    if (metadata_bytes > 0) {
        writer.setText(QStringLiteral("Description"), QString(static_cast<qsizetype>(metadata_bytes / 2), u'x'));
        writer.setText(QStringLiteral("Comment"), QString(static_cast<qsizetype>(metadata_bytes / 2), u'y'));
    }
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes.toStdString();
}

QImage slice(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(238, 200, 170));
    return image;
}

// Only the header is needed; a JPEG turned by its orientation tag is as a
// browser shows it.
TEST_F(SystemPictureProbeTest, LocalPixelSizeIsReadFromTheHeader) {
    const std::string jpeg = encoded(slice(750, 300), "jpeg");
    const struct {
        const char* name;
        std::string content;
        std::optional<PixelSize> want;
    } cases[] = {
        {"page_01.png", encoded(slice(750, 420), "png"), PixelSize{750, 420}},
        {"page_02.jpg", jpeg, PixelSize{750, 300}},
        {"page_03.bmp", encoded(slice(40, 30), "bmp"), PixelSize{40, 30}},
        {"page_04.jpg", encoded(slice(750, 300), "jpeg", QImageIOHandler::TransformationRotate90), PixelSize{300, 750}},
        {"page_05.jpg", encoded(slice(750, 300), "jpeg", QImageIOHandler::TransformationNone, 100'000),
         PixelSize{750, 300}},
        {"page_06.jpg", jpeg.substr(0, jpeg.size() / 2), PixelSize{750, 300}},
        {"page_07.jpg", kErrorPage, std::nullopt},
        {"page_08.jpg", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizes_.local_pixel_size(local_file(c.name, c.content)), c.want);
    }
    EXPECT_EQ(sizes_.local_pixel_size(text_from_utf8("/nonexistent/kelvane/page_09.png")), std::nullopt);
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        EXPECT_EQ(sizes_.local_pixel_size(local_file("page_10.webp", encoded(slice(790, 441), "webp"))),
                  (PixelSize{790, 441}));
    }
}

}  // namespace
}  // namespace kelvane
