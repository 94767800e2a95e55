// Smart mode over real pictures served from 127.0.0.1 whose byte sizes name
// more than one picture or link: bodies not read at first are downloaded
// again to be compared, and bodies that are no pictures leave them apart.
// Colour bars of one size and the 942-byte crossing are among the pages of
// smart_pages_test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/replace_command.h"
#include "platform/http_test_support.h"
#include "platform/picture_server.h"
#include "platform/scratch_folder.h"
#include "platform/system_picture_probe.h"
#include "support/sliced_design.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::Contains;
using testing::encode;
using testing::padded_jpeg;

QImage bar(QColor colour) {
    QImage image(750, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Local files and the uploads a server holds, by name.
class EqualSizeUploads : public ::testing::Test {
protected:
    void SetUp() override { testing::bypass_proxy_for_loopback(); }

    void save(const std::string& name, const std::string& bytes) {
        ASSERT_FALSE(bytes.empty());
        std::ofstream(folder_.file(name), std::ios::binary) << bytes;
    }
    void upload(const std::string& name, const std::string& bytes) { uploads_["/" + name] = bytes; }

    // Smart mode over `pictures` in this order, with the links of `links` in that order.
    ReplaceResult run(const std::vector<std::string>& pictures, const std::vector<std::string>& links) {
        server_.emplace(
            [this](std::string_view target) -> std::optional<std::string> {
                const auto it = uploads_.find(std::string(target));
                if (it == uploads_.end()) return std::nullopt;
                return it->second;
            },
            std::chrono::milliseconds(0));
        std::string code;
        for (const std::string& name : pictures) code += "<img src=\"images/" + name + "\">\r\n";
        std::string list;
        for (const std::string& name : links) list += server_->url("/" + name) + "\r\n";
        SystemPictureProbe probe(testing::fast_options());
        return run_replace({.code = text_from_utf8(code),
                            .links = text_from_utf8(list),
                            .picture_path = text_from_utf8(folder_.file(pictures.front())),
                            .mode = Mode::smart},
                           probe);
    }

    // The name of the upload each picture took, "" for none.
    std::vector<std::string> taken(const ReplaceResult& result) const {
        std::vector<std::string> names;
        for (const PictureAccount& picture : result.pictures) {
            const std::string link = picture.link ? text_to_utf8(*picture.link) : "";
            names.push_back(link.empty() ? "" : link.substr(link.rfind('/') + 1));
        }
        return names;
    }

    testing::ScratchFolder folder_;
    std::map<std::string, std::string> uploads_;
    std::optional<testing::PictureServer> server_;
};

// Each link's length names picture P alone, so neither body is read at
// first; only once every size is in does P have two links. Both are then
// downloaded whole: P takes its own, and the other, a recompressed upload
// of Q, pairs with Q by content.
TEST_F(EqualSizeUploads, TwoLinksForOnePictureAreDownloadedAgainAndCompared) {
    const std::vector<QImage> slices = testing::design_slices(750, {300, 300}, 47);
    const std::string p = encode(slices[0], "jpeg", 92);
    const std::string q = encode(slices[1], "png");
    const std::string q_upload = padded_jpeg(testing::reencode(q, {"jpeg q60", "jpeg", 60}),
                                             p.size() - kUploadSizeFallback);
    ASSERT_EQ(q_upload.size() + kUploadSizeFallback, p.size()) << "Q's upload must be smaller than P";
    save("p.jpg", p);
    save("q.png", q);
    upload("p.jpg", p);
    upload("q.jpg", q_upload);

    const ReplaceResult result = run({"p.jpg", "q.png"}, {"q.jpg", "p.jpg"});
    EXPECT_EQ(taken(result), std::vector<std::string>({"p.jpg", "q.jpg"}));
    EXPECT_EQ(result.pictures[0].pairing, Pairing::by_size);
    EXPECT_EQ(result.pictures[1].pairing, Pairing::by_content);
    const std::vector<std::string> targets = server_->targets();
    EXPECT_THAT(targets, Contains("/q.jpg").Times(2));  // its head, then its body
    EXPECT_THAT(targets, Contains("/p.jpg").Times(2));
}

// Bodies of the size of two pictures that are no pictures: nothing pairs,
// and each says why.
TEST_F(EqualSizeUploads, BodiesThatDoNotDecodeLeaveEqualSizesApart) {
    const std::string red = padded_jpeg(encode(bar(QColor(220, 30, 30)), "jpeg", 90), 2000);
    const std::string blue = padded_jpeg(encode(bar(QColor(30, 30, 220)), "jpeg", 90), 2000);
    save("red.jpg", red);
    save("blue.jpg", blue);
    upload("x.jpg", std::string(2000, 'x'));
    upload("y.jpg", "<html>" + std::string(1987, ' ') + "</html>");

    const ReplaceResult result = run({"red.jpg", "blue.jpg"}, {"x.jpg", "y.jpg"});
    EXPECT_EQ(taken(result), std::vector<std::string>({"", ""}));
    for (const PictureAccount& picture : result.pictures) {
        EXPECT_EQ(picture.unpaired, PictureUnpaired::same_size_undecided);
    }
    for (const LinkAccount& link : result.link_accounts) {
        EXPECT_EQ(link.unused, LinkUnused::same_size_not_a_picture);
    }
}

}  // namespace
}  // namespace kelvane
