#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/curl_request.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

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

}  // namespace

std::string request_url(const Text& link) {
    const std::string utf8 = text_to_utf8(link);
    const std::string_view without_fragment = std::string_view(utf8).substr(0, utf8.find('#'));
    const std::string_view trimmed = trim_blanks(without_fragment);
    if (trimmed.empty()) return {};

    const curl::Url url(curl_url());
    if (!url) return {};
    const bool protocol_relative = trimmed.starts_with("//") && trimmed.size() > 2 && trimmed[2] != '/';
    const std::string escaped = escape_link(protocol_relative ? "https:" + std::string(trimmed) : trimmed);
    if (curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) return {};

    char* scheme_out = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme_out, 0) != CURLUE_OK) return {};
    const curl::String scheme(scheme_out);
    const std::string_view scheme_view(scheme.get());
    if (scheme_view != "http" && scheme_view != "https") return {};

    char* full_out = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &full_out, 0) != CURLUE_OK) return {};
    const curl::String full(full_out);
    return std::string(full.get());
}

}  // namespace kelvane
