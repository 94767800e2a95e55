#include "platform/system_picture_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include <atomic>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace kelvane
