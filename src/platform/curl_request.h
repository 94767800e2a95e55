#pragma once
// One request of the download loop: its libcurl set-up, the reading of its
// response heads, and what the way it ended means for a picture's measure.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/link_measure.h"
#include "platform/http_get.h"

namespace kelvane::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct StringDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using String = std::unique_ptr<char, StringDeleter>;

// The fixed request headers; null when memory runs out.
List request_headers();

// What the head of the latest response says, as far as measuring goes.
struct ResponseHead {
    long status = 0;
    std::int64_t content_length = -1;  // -1: none, or not one clear number
    // A content or transfer encoding, or a length that cannot be read: the
    // announced length is not trusted.
    bool length_untrusted = false;
    bool complete = false;  // its blank line has arrived
    // The whole body's length a Content-Range gives ("bytes 0-0/12345");
    // -1 when none does.
    std::int64_t range_total = -1;

    // A success whose head announces a body length that can be trusted.
    bool announces_length() const {
        return status >= 200 && status <= 299 && status != 204 && content_length > 0 && !length_untrusted;
    }
};

// Takes each piece of a body as it arrives; false stops the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

// One transfer: where its body goes, what its heads said, and whether it was
// stopped on purpose.
struct Transfer {
    BodySink sink;  // null: the body is only counted
    // Asked about the announced length of a final 2xx head; true stops the
    // transfer right there.
    const LengthSuffices* length_suffices = nullptr;
    // Told the body length a final 2xx head announces (-1 for none) before
    // any of its body.
    std::function<void(std::int64_t announced)> on_final_head;
    // A body longer than this, announced or arriving, stops the transfer as
    // too large; -1 for no limit.
    std::int64_t body_limit = -1;
    // Set up as a HEAD request: its head is only recorded.
    bool head_only = false;
    // Set up to ask for the first byte alone: a 206 answer's head is only
    // recorded and its byte dropped (more than one byte stops the transfer,
    // as stopped_after_head); any other answer is read as a GET's.
    bool ranged = false;
    // Set by set_up: the link goes through a proxy.
    bool through_proxy = false;

    std::int64_t received = 0;
    ResponseHead head;
    bool stopped_after_head = false;
    bool too_large = false;
};

enum class Method {
    get,         // HTTP/2 where the server offers it, else HTTP/1.1, connections kept
    head,        // as `get`, asking for the head alone
    first_byte,  // as `get`, asking for the first byte alone (Range: bytes=0-0)
};

// Sets `easy` up to request `url` as `method` says, reporting to `transfer`.
// `headers` must outlive the transfer. False when libcurl refuses an option.
bool set_up(CURL* easy, const std::string& url, Method method, const HttpOptions& options,
            const curl_slist* headers, Transfer& transfer);

// How a transfer ended, as far as measuring goes.
struct Ended {
    CURLcode code = CURLE_OK;
    long status = 0;              // the last response's, 0 when none came
    std::int64_t announced = -1;  // the last response's Content-Length as libcurl read it
    bool connected = false;       // a connection was made (to the host or to a proxy)
};

// The end of the transfer `easy` made.
Ended ended(CURL* easy, CURLcode code);

// Failures that come before any response: a retry of the same link as
// another method would meet them again.
bool fails_before_any_answer(const Ended& ended);

// Why a finished GET is not a picture's download; none when it is one.
DownloadFailure failure_of(const Ended& ended, const Transfer& transfer);

}  // namespace kelvane::curl
