#pragma once
// One link's download as the requests it takes: its head alone first when
// that may settle it; the first byte when the host refused the head, its size
// then told by the Content-Range; then a GET. Each request is set up on an
// easy handle of its own, and its end either settles the link or names the
// next request.

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

#include "engine/link_measure.h"
#include "engine/size_rule.h"
#include "platform/body_printer.h"
#include "platform/curl_request.h"
#include "platform/download_hosts.h"
#include "platform/http_get.h"

namespace kelvane {

struct LinkDownload {
    std::size_t index = 0;
    std::string url;
    DownloadHost* host = nullptr;
    curl::Method method = curl::Method::get;
    bool head_brought_no_length = false;
    curl::Transfer transfer;
    curl::Easy easy;
    std::optional<BodyPrinter> printer;
};

// What every request of a run is set up with; each must outlive the requests.
struct RequestSetUp {
    const HttpOptions& options;
    const curl_slist* headers;
    CURLSH* share;
    const LengthSuffices& length_suffices;
    const SizeRule* print_unless;  // null: no body is kept for its print
    BodyBudget& body_budget;
};

// Gives `download` a new easy handle set up for its method, the download
// itself as the handle's private data; false, and no handle, when libcurl
// refuses.
bool set_up_request(LinkDownload& download, const RequestSetUp& set_up);

// What the end of a request means for its link: the link's measure, with the
// body to decode for its print when one is held; or, without a measure, the
// request to ask for next.
struct RequestEnd {
    std::optional<LinkMeasure> measure;
    std::optional<HeldBody> body;
    curl::Method next = curl::Method::get;
    HeadShown head_shown = HeadShown::nothing;
};

// Settles the request `download` made, which ended as `ended`; its handle and
// printer are released.
RequestEnd settle_request(LinkDownload& download, const curl::Ended& ended, const LengthSuffices& length_suffices);

}  // namespace kelvane
