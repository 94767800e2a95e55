#pragma once
// A detail page's local files in a scratch folder and its uploads on a
// server on 127.0.0.1, with the smart mode request for it and a check that
// each slice took its own upload.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "platform/http_test_support.h"
#include "platform/picture_server.h"
#include "platform/scratch_folder.h"
#include "support/detail_pages.h"
#include "text/encoding.h"

namespace kelvane::testing {

class ServedPage {
public:
    explicit ServedPage(DetailPage page)
        : page_(std::move(page)),
          server_(
              [this](std::string_view target) -> std::optional<std::string> {
                  // "/u<slice>"
                  const auto i = static_cast<std::size_t>(std::atoi(std::string(target.substr(2)).c_str()));
                  if (i >= page_.uploads.size() || page_.uploads[i].empty()) return std::nullopt;
                  return page_.uploads[i];
              },
              std::chrono::milliseconds(0)) {
        bypass_proxy_for_loopback();
        for (std::size_t i = 0; i < page_.names.size(); ++i) {
            std::ofstream(folder_.file(page_.names[i]), std::ios::binary) << page_.files[i];
        }
    }

    bool ready() const { return server_.port() > 0 && !page_.names.empty(); }
    std::string link(std::size_t slice) const { return server_.url("/u" + std::to_string(slice)); }
    const PictureServer& server() const { return server_; }

    // Smart mode over a table of the slices, with the links pasted in the page's order.
    ReplaceRequest request() const {
        std::string code = "<table>\r\n";
        for (const std::string& name : page_.names) {
            code += "<tr><td><img src=\"images/" + name + "\" width=\"750\" alt=\"\"></td></tr>\r\n";
        }
        code += "</table>";
        std::string links;
        for (const std::size_t i : page_.pasted()) links += link(i) + "\r\n";
        return {.code = text_from_utf8(code),
                .links = text_from_utf8(links),
                .picture_path = text_from_utf8(folder_.file(page_.names.front())),
                .mode = Mode::smart};
    }

    // The slices that did not take their own upload; none when each did, and
    // those not uploaded took nothing.
    std::vector<std::string> wrong(const ReplaceResult& result) const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < page_.names.size(); ++i) {
            const std::optional<Text> got = i < result.pictures.size() ? result.pictures[i].link : std::nullopt;
            const std::optional<Text> want =
                page_.uploads[i].empty() ? std::nullopt : std::optional<Text>(text_from_utf8(link(i)));
            if (got != want || i >= result.pictures.size()) names.push_back(page_.names[i]);
        }
        return names;
    }

private:
    DetailPage page_;
    ScratchFolder folder_;
    PictureServer server_;
};

}  // namespace kelvane::testing
