#include "platform/curl_request.h"

#include "platform/system_proxy.h"
#include "text/ascii.h"

namespace kelvane::curl {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kReadSize = 102400;
// How long a run keeps the parsed certificate store for its next connections.
constexpr long kCaCacheSeconds = 24 * 60 * 60;

// A Content-Length value: digits only, at most 18 of them; -1 otherwise.
std::int64_t parse_length(std::string_view value) {
    value = ascii_trimmed(value);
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

// The proxy the system names for `url`; false when libcurl refuses it.
bool use_system_proxy(CURL* h, const std::string& url, Transfer& transfer) {
    const LinkProxy proxy = proxy_for_link(url);
    transfer.through_proxy = proxy.through_proxy;
    // Otherwise libcurl reads the environment's proxy variables itself.
    if (!proxy.from_system) return true;
    return curl_easy_setopt(h, CURLOPT_PROXY, proxy.proxy.c_str()) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_NOPROXY, "") == CURLE_OK;
}

bool is_success_status(long status) { return status >= 200 && status <= 299; }

// The total of a Content-Range value such as "bytes 0-0/12345"; -1 when it
// gives none ("bytes */12345" answers a range that cannot be served).
std::int64_t parse_range_total(std::string_view value) {
    value = ascii_trimmed(value);
    if (!starts_with_ignoring_case(value, 0, "bytes ") || value.find('*') == 6) return -1;
    const std::size_t slash = value.find('/');
    return slash == std::string_view::npos ? -1 : parse_length(value.substr(slash + 1));
}

// Settles what a complete final head means for the transfer; false stops it.
bool head_ended(Transfer& transfer) {
    const ResponseHead& head = transfer.head;
    if (transfer.ranged && head.status == 206) return true;
    // Redirects are followed, error pages read as they are.
    if (!is_success_status(head.status) || transfer.head_only) return true;
    const std::int64_t announced = head.announces_length() ? head.content_length : -1;
    if (transfer.body_limit >= 0 && announced > transfer.body_limit) {
        transfer.too_large = true;
        return false;
    }
    try {
        if (transfer.on_final_head) transfer.on_final_head(announced);
        if (announced > 0 && transfer.length_suffices != nullptr && *transfer.length_suffices &&
            (*transfer.length_suffices)(announced)) {
            transfer.stopped_after_head = true;
            return false;
        }
    } catch (...) {
        // Read the body, as without the shortcut.
    }
    return true;
}

// libcurl's header callback: one line of a response head at a time, status
// line and blank line included, for every response of the transfer (each
// redirect, the final answer). Returning less than `count` stops the
// transfer (CURLE_WRITE_ERROR); over HTTP/2 only its stream is reset.
size_t take_header(char* data, size_t /*size*/, size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    ResponseHead& head = transfer.head;
    const std::string_view line(data, count);
    if (line.starts_with("HTTP/")) {
        head = ResponseHead{.status = parse_status(line)};
        return count;
    }
    if (head.complete) return count;  // trailers of a chunked body
    if (ascii_trimmed(line).empty()) {
        head.complete = true;
        return head_ended(transfer) ? count : 0;
    }
    if (starts_with_ignoring_case(line, 0, "content-length:")) {
        const std::int64_t length = parse_length(line.substr(15));
        // An unreadable length, or two different ones, is no length.
        if (length < 0 || (head.content_length >= 0 && head.content_length != length)) head.length_untrusted = true;
        head.content_length = length;
    } else if (starts_with_ignoring_case(line, 0, "content-range:")) {
        head.range_total = parse_range_total(line.substr(14));
    } else if (starts_with_ignoring_case(line, 0, "content-encoding:") ||
               starts_with_ignoring_case(line, 0, "transfer-encoding:")) {
        const std::string_view coding = ascii_trimmed(line.substr(line.find(':') + 1));
        if (!starts_with_ignoring_case(coding, 0, "identity")) head.length_untrusted = true;
    }
    return count;
}

// Takes one piece of the body. Returning less than `count` makes libcurl
// stop the transfer (CURLE_WRITE_ERROR) and keep what was taken.
size_t take_piece(char* data, size_t /*size*/, size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.ranged && transfer.head.status == 206) {
        // The byte asked for is not needed; a body running past it (a server
        // that streams on whatever the range) is stopped.
        transfer.received += static_cast<std::int64_t>(count);
        if (transfer.received <= 1) return count;
        transfer.stopped_after_head = true;
        return 0;
    }
    if (transfer.body_limit >= 0 && transfer.received + static_cast<std::int64_t>(count) > transfer.body_limit) {
        transfer.too_large = true;
        return 0;
    }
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

// The server's certificate could not be trusted.
bool is_certificate_failure(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}

// TLS failed otherwise: no handshake with this server (it may not speak
// TLS at all), or no TLS set-up here.
bool is_handshake_failure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
            return true;
        default:
            return false;
    }
}

}  // namespace

List request_headers() {
    List headers;
    for (const char* line : {"Accept: */*", "Pragma: no-cache", "Cache-Control: no-cache"}) {
        curl_slist* const longer = curl_slist_append(headers.get(), line);
        if (longer == nullptr) return nullptr;
        headers.release();
        headers.reset(longer);
    }
    return headers;
}

bool set_up(CURL* h, const std::string& url, Method method, const HttpOptions& options, const curl_slist* headers,
            Transfer& transfer) {
    transfer.head_only = method == Method::head;
    transfer.ranged = method == Method::first_byte;
    bool ok = true;
    const auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    check(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
    ok = ok && use_system_proxy(h, url, transfer);
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols));
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols));
    if (method == Method::head) {
        check(curl_easy_setopt(h, CURLOPT_NOBODY, 1L));
    } else {
        check(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    }
    if (method == Method::first_byte) check(curl_easy_setopt(h, CURLOPT_RANGE, "0-0"));
    // HTTP/2 where TLS offers it, several requests on one connection; else
    // HTTP/1.1 with the connection kept for the next request. Only TLS can
    // offer HTTP/2: a plain http link waits for no connection's protocol to
    // be known.
    check(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)));
    check(curl_easy_setopt(h, CURLOPT_PIPEWAIT, url.starts_with("https:") ? 1L : 0L));
    check(curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent));
    check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers));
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
    if (!options.ca_bundle.empty()) {
        check(curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_bundle.c_str()));
        // In place of the system's store, folder included; and without a
        // folder, the store parsed for a run's first TLS connection serves
        // its others.
        check(curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr)));
#if LIBCURL_VERSION_NUM >= 0x075700
        curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, kCaCacheSeconds);
#endif
    }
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
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer dropped while its host name is being looked up leaves the
    // lookup behind instead of waiting for it (a silent name server holds it
    // for many seconds).
    check(curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L));
#endif
    check(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReadSize));
    check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L));
    check(curl_easy_setopt(h, CURLOPT_HEADER, 0L));
    check(curl_easy_setopt(h, CURLOPT_VERBOSE, 0L));
    // Only the heads of the server's own responses, never a proxy's tunnel answer.
    check(curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    check(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &take_header));
    check(curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer));
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &take_piece));
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
    return ok;
}

Ended ended(CURL* easy, CURLcode code) {
    Ended end{.code = code};
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) end.status = status;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) end.announced = announced;
    curl_off_t connect_time = 0;
    long proxy_status = 0;
    end.connected = (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK && connect_time > 0) ||
                    (curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxy_status) == CURLE_OK && proxy_status != 0);
    return end;
}

bool fails_before_any_answer(const Ended& end) {
    if (end.status != 0) return false;
    switch (end.code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return true;
        default:
            return is_certificate_failure(end.code) || is_handshake_failure(end.code);
    }
}

DownloadFailure failure_of(const Ended& end, const Transfer& transfer) {
    const CURLcode code = end.code;
    // Failures before any answer could be read come first. Through a proxy,
    // no connection at all is the proxy's fault.
    if (code == CURLE_COULDNT_RESOLVE_PROXY ||
        (transfer.through_proxy && !end.connected && end.status == 0 &&
         (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT))) {
        return DownloadFailure::proxy_unreachable;
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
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
            return end.status >= 300 && end.status <= 399 ? DownloadFailure::not_a_link : DownloadFailure::other;
        default:
            if (is_certificate_failure(code)) return DownloadFailure::tls;
            if (is_handshake_failure(code)) return DownloadFailure::tls_handshake;
            break;
    }
    // An error page is no picture, whether or not it arrived whole.
    if (end.status != 0 && !is_success_status(end.status)) return DownloadFailure::http_status;
    if (transfer.too_large) return DownloadFailure::too_large;
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            return DownloadFailure::timed_out;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return DownloadFailure::cut_off;
        default:
            return DownloadFailure::other;
    }
    if (end.status == 0) return DownloadFailure::other;
    if (end.announced > transfer.received) return DownloadFailure::cut_off;
    if (transfer.received == 0) return DownloadFailure::empty_body;
    return DownloadFailure::none;
}

}  // namespace kelvane::curl
