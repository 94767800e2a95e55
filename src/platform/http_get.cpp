#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "text/encoding.h"

namespace kelvane {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kReadSize = 102400;
// Memory set aside up front from an announced length; larger bodies grow.
constexpr curl_off_t kMaxReserve = 64 * 1024 * 1024;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};
struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// libcurl's process-wide set-up, done once by whichever thread comes first
// and kept until the process ends.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool is_outer_blank(unsigned char c) { return c <= 0x20; }

bool needs_escape(unsigned char c) { return c <= 0x20 || c >= 0x7F; }

void append_escaped(std::string& out, std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
}

// Percent-encodes all but the host name, which libcurl turns into its
// international (punycode) form itself.
std::string escape_link(std::string_view link) {
    std::string out;
    out.reserve(link.size() * 3);
    const std::size_t separator = link.find("://");
    if (separator == std::string_view::npos) {
        append_escaped(out, link);
        return out;
    }
    const std::size_t authority = separator + 3;
    const std::size_t authority_end = std::min(link.find_first_of("/?", authority), link.size());
    const std::size_t at = link.substr(authority, authority_end - authority).rfind('@');
    const std::size_t host = at == std::string_view::npos ? authority : authority + at + 1;
    append_escaped(out, link.substr(0, host));
    out.append(link.substr(host, authority_end - host));
    append_escaped(out, link.substr(authority_end));
    return out;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_outer_blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_outer_blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Where the body of one transfer goes: appended to `body`, or only counted
// when `body` is null.
struct Download {
    CURL* handle = nullptr;
    std::string* body = nullptr;
    std::int64_t received = 0;
    bool sized = false;
};

// Takes one piece of the body. Returning less than `count` makes libcurl
// stop the transfer (CURLE_WRITE_ERROR) and keep what was taken.
size_t take_piece(char* data, size_t /*size*/, size_t count, void* user) noexcept {
    auto& download = *static_cast<Download*>(user);
    if (download.body != nullptr) {
        try {
            if (!download.sized) {
                download.sized = true;
                curl_off_t announced = -1;
                if (curl_easy_getinfo(download.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
                        CURLE_OK &&
                    announced > 0) {
                    download.body->reserve(static_cast<std::size_t>(std::min(announced, kMaxReserve)));
                }
            }
            download.body->append(data, count);
        } catch (...) {
            return 0;
        }
    }
    download.received += static_cast<std::int64_t>(count);
    return count;
}

// libcurl's progress callback: a non-zero answer aborts the transfer.
int check_cancel(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Transfer results after which the bytes received so far are the answer: a
// complete transfer, or one that broke off while the body was arriving.
bool keeps_body(CURLcode code) {
    switch (code) {
        case CURLE_OK:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_WRITE_ERROR:
        case CURLE_GOT_NOTHING:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string request_url(const Text& link) {
    const std::string utf8 = text_to_utf8(link);
    const std::string_view without_fragment = std::string_view(utf8).substr(0, utf8.find('#'));
    const std::string_view trimmed = trim_blanks(without_fragment);
    if (trimmed.empty()) return {};

    const CurlUrl url(curl_url());
    if (!url) return {};
    const std::string escaped = escape_link(trimmed);
    if (curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) return {};

    char* scheme_out = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme_out, 0) != CURLUE_OK) return {};
    const CurlString scheme(scheme_out);
    const std::string_view scheme_view(scheme.get());
    if (scheme_view != "http" && scheme_view != "https") return {};

    char* full_out = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &full_out, 0) != CURLUE_OK) return {};
    const CurlString full(full_out);
    return std::string(full.get());
}

namespace {

// One GET of `link` whose body goes to `download`. False when there is no
// body to keep: an unusable link, or no answer at all.
bool perform_get(const Text& link, const HttpOptions& options, Download& download) {
    if (link.empty()) return false;
    const std::string url = request_url(link);
    if (url.empty() || !curl_ready()) return false;

    const CurlEasy handle(curl_easy_init());
    if (!handle) return false;
    CURL* const h = handle.get();

    CurlList headers;
    for (const char* line : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"}) {
        curl_slist* const longer = curl_slist_append(headers.get(), line);
        if (longer == nullptr) return false;
        headers.release();
        headers.reset(longer);
    }

    download.handle = h;

    bool ok = true;
    const auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    check(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols));
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols));
    check(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    check(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)));
    check(curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent));
    check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
    check(curl_easy_setopt(h, CURLOPT_REFERER, static_cast<char*>(nullptr)));
    check(curl_easy_setopt(h, CURLOPT_AUTOREFERER, 0L));
    check(curl_easy_setopt(h, CURLOPT_COOKIE, static_cast<char*>(nullptr)));
    // No Accept-Encoding and no decoding: the body is measured as sent.
    check(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, static_cast<char*>(nullptr)));
    check(curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    check(curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L));
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.max_redirects));
    check(curl_easy_setopt(h, CURLOPT_POSTREDIR, 0L));
    check(curl_easy_setopt(h, CURLOPT_FAILONERROR, 0L));
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!options.ca_bundle.empty()) check(curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_bundle.c_str()));
#ifdef _WIN32
    // Schannel verifies against the Windows certificate store and also asks
    // for revocation; as on Linux, a revocation server that cannot be reached
    // (offline, filtered) must not fail the download, a revoked certificate does.
    check(curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT)));
#endif
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count())));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count())));
    check(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count())));
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L));
    check(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
    check(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReadSize));
    if (options.cancel != nullptr) {
        check(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &check_cancel));
        check(curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel)));
        check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    } else {
        check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L));
    }
    check(curl_easy_setopt(h, CURLOPT_HEADER, 0L));
    check(curl_easy_setopt(h, CURLOPT_VERBOSE, 0L));
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &take_piece));
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &download));
    if (!ok) return false;

    if (options.cancel != nullptr && options.cancel->load()) return false;
    return keeps_body(curl_easy_perform(h));
}

}  // namespace

Bytes http_get(const Text& link, const HttpOptions& options) {
    std::string body;
    Download download;
    download.body = &body;
    if (!perform_get(link, options, download)) return {};
    return Bytes(std::move(body));
}

std::int64_t http_body_size(const Text& link, const HttpOptions& options) {
    Download download;
    if (!perform_get(link, options, download)) return 0;
    return download.received;
}

}  // namespace kelvane
