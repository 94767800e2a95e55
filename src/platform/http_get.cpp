#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <functional>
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

// Takes each piece of a body as it arrives; false stops the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

// What the head of the latest response says, as far as measuring goes.
struct ResponseHead {
    long status = 0;
    std::int64_t content_length = -1;  // -1: none, or not one clear number
    // A content or transfer encoding, or a length that cannot be read: the
    // announced length is not trusted.
    bool length_untrusted = false;
    bool complete = false;             // its blank line has arrived
};

// One transfer: where its body goes, what its heads said, and whether it was
// stopped on purpose after the final head.
struct Transfer {
    BodySink sink;  // null: the body is only counted
    const LengthSuffices* length_suffices = nullptr;
    std::int64_t received = 0;
    ResponseHead head;
    bool stopped_after_head = false;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// A Content-Length value: digits only, at most 18 of them; -1 otherwise.
std::int64_t parse_length(std::string_view value) {
    value = trim_spaces(value);
    if (value.empty() || value.size() > 18) return -1;
    std::int64_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

// The status of a status line such as "HTTP/1.1 200 OK"; 0 when unreadable.
long parse_status(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    long status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

// libcurl's header callback: one line of a response head at a time, status
// line and blank line included, for every response of the transfer (each
// redirect, the final answer). Returning less than `count` stops the
// transfer (CURLE_WRITE_ERROR).
size_t take_header(char* data, size_t /*size*/, size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    ResponseHead& head = transfer.head;
    const std::string_view line(data, count);
    if (line.starts_with("HTTP/")) {
        head = ResponseHead{.status = parse_status(line)};
        return count;
    }
    if (head.complete) return count;  // trailers of a chunked body
    if (trim_spaces(line).empty()) {
        head.complete = true;
        // A 204 has no body, whatever its head says.
        const bool measurable = head.status >= 200 && head.status <= 299 && head.status != 204 &&
                                head.content_length > 0 && !head.length_untrusted;
        if (!measurable || transfer.length_suffices == nullptr || !*transfer.length_suffices) return count;
        try {
            if (!(*transfer.length_suffices)(head.content_length)) return count;
        } catch (...) {
            return count;  // read the body, as without the shortcut
        }
        transfer.stopped_after_head = true;
        return 0;
    }
    if (starts_with_ignoring_case(line, "content-length:")) {
        const std::int64_t length = parse_length(line.substr(15));
        // An unreadable length, or two different ones, is no length.
        if (length < 0 || (head.content_length >= 0 && head.content_length != length)) head.length_untrusted = true;
        head.content_length = length;
    } else if (starts_with_ignoring_case(line, "content-encoding:") ||
               starts_with_ignoring_case(line, "transfer-encoding:")) {
        const std::string_view coding = trim_spaces(line.substr(line.find(':') + 1));
        if (!starts_with_ignoring_case(coding, "identity")) head.length_untrusted = true;
    }
    return count;
}

// Takes one piece of the body. Returning less than `count` makes libcurl
// stop the transfer (CURLE_WRITE_ERROR) and keep what was taken.
size_t take_piece(char* data, size_t /*size*/, size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.sink) {
        try {
            if (!transfer.sink(std::string_view(data, count))) return 0;
        } catch (...) {
            return 0;
        }
    }
    transfer.received += static_cast<std::int64_t>(count);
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

// How far one GET went.
struct Performed {
    enum class Stage {
        unusable_link,  // no http or https URL in the link
        not_started,    // libcurl could not be set up, or cancelled before the start
        performed,      // `code` and `status` say how it ended
    };
    Stage stage = Stage::not_started;
    CURLcode code = CURLE_OK;
    long status = 0;                 // the last response's, 0 when none came
    std::int64_t announced = -1;     // the last response's Content-Length as libcurl read it
};

// One GET of `link`, its heads and body going to `transfer`.
Performed perform_get(const Text& link, const HttpOptions& options, Transfer& transfer) {
    Performed performed;
    const std::string url = link.empty() ? std::string() : request_url(link);
    if (url.empty()) {
        performed.stage = Performed::Stage::unusable_link;
        return performed;
    }
    if (!curl_ready()) return performed;

    const CurlEasy handle(curl_easy_init());
    if (!handle) return performed;
    CURL* const h = handle.get();

    CurlList headers;
    for (const char* line : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"}) {
        curl_slist* const longer = curl_slist_append(headers.get(), line);
        if (longer == nullptr) return performed;
        headers.release();
        headers.reset(longer);
    }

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
    // Only the heads of the server's own responses, never a proxy's tunnel answer.
    check(curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    check(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &take_header));
    check(curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer));
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &take_piece));
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
    if (!ok) return performed;

    if (options.cancel != nullptr && options.cancel->load()) return performed;
    performed.stage = Performed::Stage::performed;
    performed.code = curl_easy_perform(h);
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) performed.status = status;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) {
        performed.announced = announced;
    }
    return performed;
}

bool is_tls_failure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

bool is_success_status(long status) { return status >= 200 && status <= 299; }

// Why a performed GET is not a picture's download; none when it is one.
DownloadFailure failure_of(const Performed& performed, const Transfer& transfer) {
    const CURLcode code = performed.code;
    // Failures before any answer could be read come first.
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return DownloadFailure::name_not_found;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
            return DownloadFailure::no_connection;
        case CURLE_TOO_MANY_REDIRECTS:
            return DownloadFailure::too_many_redirects;
        case CURLE_URL_MALFORMAT:
            return DownloadFailure::not_a_link;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // A redirect to a scheme other than http and https, or an answer
            // that is not HTTP at all.
            return performed.status >= 300 && performed.status <= 399 ? DownloadFailure::not_a_link
                                                                       : DownloadFailure::other;
        default:
            if (is_tls_failure(code)) return DownloadFailure::tls;
            break;
    }
    // An error page is no picture, whether or not it arrived whole.
    if (performed.status != 0 && !is_success_status(performed.status)) return DownloadFailure::http_status;
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            return DownloadFailure::timed_out;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return DownloadFailure::cut_off;
        default:
            return DownloadFailure::other;
    }
    if (performed.status == 0) return DownloadFailure::other;
    if (performed.announced > transfer.received) return DownloadFailure::cut_off;
    if (transfer.received == 0) return DownloadFailure::empty_body;
    return DownloadFailure::none;
}

}  // namespace

Bytes http_get(const Text& link, const HttpOptions& options) {
    std::string body;
    Transfer transfer;
    transfer.sink = [&body, &head = transfer.head](std::string_view piece) {
        if (body.empty() && head.content_length > 0) {
            body.reserve(static_cast<std::size_t>(std::min<std::int64_t>(head.content_length, kMaxReserve)));
        }
        body.append(piece);
        return true;
    };
    const Performed performed = perform_get(link, options, transfer);
    if (performed.stage != Performed::Stage::performed || !keeps_body(performed.code)) return {};
    return Bytes(std::move(body));
}

std::int64_t http_body_size(const Text& link, const HttpOptions& options) {
    Transfer transfer;
    const Performed performed = perform_get(link, options, transfer);
    if (performed.stage != Performed::Stage::performed || !keeps_body(performed.code)) return 0;
    return transfer.received;
}

LinkMeasure measure_link(const Text& link, const HttpOptions& options, const LengthSuffices& length_suffices,
                         const BodyPieces& take_body) {
    Transfer transfer;
    transfer.length_suffices = &length_suffices;
    if (take_body) {
        transfer.sink = [&take_body](std::string_view piece) {
            take_body(piece);
            return true;
        };
    }
    const Performed performed = perform_get(link, options, transfer);
    const bool cancelled = options.cancel != nullptr && options.cancel->load();
    switch (performed.stage) {
        case Performed::Stage::unusable_link:
            return {.size = 0, .failure = DownloadFailure::not_a_link, .http_status = 0};
        case Performed::Stage::not_started:
            return {.size = 0, .failure = DownloadFailure::other, .http_status = 0};
        case Performed::Stage::performed:
            break;
    }
    if (transfer.stopped_after_head && performed.code == CURLE_WRITE_ERROR) {
        return {.size = transfer.head.content_length, .failure = DownloadFailure::none,
                .http_status = transfer.head.status};
    }
    const DownloadFailure failure = cancelled ? DownloadFailure::other : failure_of(performed, transfer);
    return {.size = failure == DownloadFailure::none ? transfer.received : 0,
            .failure = failure,
            .http_status = performed.status};
}

}  // namespace kelvane
