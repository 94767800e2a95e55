// Smart mode with real files and real downloads: a download whose announced
// length names one local picture stops after its head, every other one is
// read in full, and the run ends exactly as it does with every body read.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/replace_command.h"
#include "platform/full_downloads.h"
#include "platform/head_first_server.h"
#include "platform/http_test_support.h"
#include "platform/system_picture_probe.h"
#include "platform/scratch_folder.h"
#include "support/sliced_design.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using namespace std::chrono_literals;
using testing::HeadFirstServer;
using testing::sample_bytes;
using Seen = HeadFirstServer::Seen;

std::string ok_head(std::size_t length) {
    return "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// What each link's server answers, and what the server must see of it when
// the run may stop after heads.
struct Link {
    std::string head;
    std::string body;
    Seen seen;
};

TEST(SmartDownloadsTest, OnlyLengthsThatNameOnePictureStopAfterTheHeadAndTheRunEndsAsWithFullDownloads) {
    testing::bypass_proxy_for_loopback();
    // Local pictures by number; page_05 is missing. Pictures 1 and 6 are two
    // slices of one byte size: their links are read whole, for what they show.
    const std::map<int, std::size_t> local = {{2, 50'942}, {3, 70'000}, {4, 80'000}};
    const std::vector<QImage> slices = testing::design_slices(750, {400, 400}, 5);
    const std::string first_jpeg = testing::encode(slices[0], "jpeg", 80);
    const std::string sixth_jpeg = testing::encode(slices[1], "jpeg", 80);
    const std::size_t equal = std::max(first_jpeg.size(), sixth_jpeg.size()) + 4;
    const std::string first = testing::padded_jpeg(first_jpeg, equal);
    const std::string sixth = testing::padded_jpeg(sixth_jpeg, equal);
    ASSERT_EQ(first.size(), equal);
    ASSERT_EQ(sixth.size(), equal);
    const std::map<std::string, Link> links = {
        {"/same-size.jpg", {ok_head(equal), sixth, Seen::body_sent}},
        {"/same-size-again.jpg", {ok_head(equal), first, Seen::body_sent}},
        {"/942-smaller.jpg", {ok_head(50'000), sample_bytes(50'000), Seen::closed_before_body}},
        {"/no-length.jpg", {"HTTP/1.0 200 OK\r\n\r\n", sample_bytes(70'000), Seen::body_sent}},
        // An error page as long as a local picture pairs with nothing.
        {"/error-page.jpg", {"HTTP/1.0 404 Not Found\r\nContent-Length: 80000\r\n\r\n", std::string(80'000, 'e'),
                             Seen::body_sent}},
        {"/no-local-picture.jpg", {ok_head(33'333), sample_bytes(33'333), Seen::body_sent}},
    };

    testing::ScratchFolder folder;
    std::string code;
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "page_0" + std::to_string(n) + ".jpg";
        if (local.contains(n)) std::ofstream(folder.file(name), std::ios::binary) << sample_bytes(local.at(n));
        if (n == 1 || n == 6) std::ofstream(folder.file(name), std::ios::binary) << (n == 1 ? first : sixth);
        code += "<tr><td><img src=\"images/" + name + "\" width=\"750\" alt=\"\"></td></tr>\r\n";
    }
    HeadFirstServer server(
        [&links](const std::string& target) {
            const auto link = links.find(target);
            return link == links.end() ? std::pair<std::string, std::string>()
                                       : std::pair(link->second.head, link->second.body);
        },
        300ms);
    ASSERT_GT(server.port(), 0);
    std::string link_list;
    for (const auto& [target, link] : links) link_list += server.url(target) + "\r\n";
    const ReplaceRequest request{.code = text_from_utf8(code),
                                 .links = text_from_utf8(link_list),
                                 .picture_path = text_from_utf8(folder.file("page_01.jpg")),
                                 .mode = Mode::smart};

    // The long default limits: the server takes one connection at a time.
    SystemPictureProbe measured;
    testing::FullDownloads full_downloads(measured);
    const ReplaceResult full = run_replace(request, full_downloads);
    const int per_run = static_cast<int>(links.size());
    for (const auto& [target, seen] : server.seen_by_target(per_run)) {
        EXPECT_EQ(seen, Seen::body_sent) << target;
    }
    const ReplaceResult stopped = run_replace(request, measured);

    std::map<std::string, Seen> want_seen;
    for (const auto& [target, link] : links) want_seen[target] = link.seen;
    EXPECT_EQ(server.seen_by_target(2 * per_run), want_seen);
    EXPECT_EQ(stopped.outcome, full.outcome);
    EXPECT_EQ(stopped.code, full.code);
    EXPECT_EQ(stopped.links, full.links);
    EXPECT_EQ(stopped.clipboard, full.clipboard);
    EXPECT_EQ(stopped.message, full.message);
    // Four pictures took their links, whichever way they were measured.
    const auto link_of = [&](int n) { return stopped.pictures[static_cast<std::size_t>(n - 1)].link; };
    EXPECT_EQ(link_of(1), std::optional<Text>(text_from_utf8(server.url("/same-size-again.jpg"))));
    EXPECT_EQ(link_of(6), std::optional<Text>(text_from_utf8(server.url("/same-size.jpg"))));
    EXPECT_EQ(link_of(2), std::optional<Text>(text_from_utf8(server.url("/942-smaller.jpg"))));
    EXPECT_EQ(link_of(3), std::optional<Text>(text_from_utf8(server.url("/no-length.jpg"))));
}

}  // namespace
}  // namespace kelvane
