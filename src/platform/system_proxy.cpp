#include "platform/system_proxy.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <type_traits>
#include <vector>

#include "text/ascii.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvane {
namespace {

struct LinkTarget {
    std::string scheme;  // lower case
    std::string host;    // without the brackets of an IPv6 address
    int port = 0;
};

LinkTarget link_target(std::string_view url) {
    LinkTarget target;
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return target;
    target.scheme = ascii_lowered(url.substr(0, colon));
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        target.host = std::string(authority.substr(1, close == std::string_view::npos ? close : close - 1));
        if (close != std::string_view::npos && authority.substr(close + 1).starts_with(':')) {
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t port_colon = authority.find(':');
        target.host = std::string(authority.substr(0, port_colon));
        if (port_colon != std::string_view::npos) port = authority.substr(port_colon + 1);
    }
    for (const char c : port) {
        if (c < '0' || c > '9' || target.port > 65535) break;
        target.port = target.port * 10 + (c - '0');
    }
    if (port.empty()) target.port = target.scheme == "https" ? 443 : 80;
    return target;
}

// The pieces of `list` between any of `separators`, trimmed, empty ones left out.
std::vector<std::string_view> list_entries(std::string_view list, std::string_view separators) {
    std::vector<std::string_view> entries;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find_first_of(separators, at);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view entry = ascii_trimmed(list.substr(at, end - at));
        if (!entry.empty()) entries.push_back(entry);
        at = end + 1;
    }
    return entries;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

std::string uppered(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string getenv_string(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool is_ipv4_address(std::string_view host) {
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

// libcurl's no_proxy rules (names and whole addresses; address ranges are
// not read): "*" takes every host, an entry takes its host and, for a name,
// the names under it.
bool no_proxy_takes(std::string_view no_proxy, std::string_view host) {
    while (host.ends_with('.')) host.remove_suffix(1);
    for (std::string_view entry : list_entries(no_proxy, ", \t")) {
        if (entry == "*") return true;
        if (entry.starts_with('.')) entry.remove_prefix(1);
        while (entry.ends_with('.')) entry.remove_suffix(1);
        if (entry.empty()) continue;
        if (same_ignoring_case(entry, host)) return true;
        if (host.find(':') == std::string_view::npos && !is_ipv4_address(host) && entry.size() < host.size() &&
            host[host.size() - entry.size() - 1] == '.' && same_ignoring_case(host.substr(host.size() - entry.size()), entry)) {
            return true;
        }
    }
    return false;
}

// The environment's proxy for the scheme, libcurl's way; nothing when no
// variable names one, empty when no_proxy takes the host.
std::optional<std::string> environment_choice(std::string_view scheme, std::string_view host) {
    const std::string lower = std::string(scheme) + "_proxy";
    std::string proxy = getenv_string(lower.c_str());
    // HTTP_PROXY in capitals is not read: a CGI program gets it from a request's Proxy header.
    if (proxy.empty() && lower != "http_proxy") proxy = getenv_string(uppered(lower).c_str());
    if (proxy.empty()) proxy = getenv_string("all_proxy");
    if (proxy.empty()) proxy = getenv_string("ALL_PROXY");
    if (proxy.empty()) return std::nullopt;
    std::string no_proxy = getenv_string("no_proxy");
    if (no_proxy.empty()) no_proxy = getenv_string("NO_PROXY");
    if (no_proxy_takes(no_proxy, host)) return std::string();
    return proxy;
}

// `text` matched by `pattern`, in which "*" stands for any run of characters; ignoring case.
bool wildcard_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && ascii_lower(pattern[p]) == ascii_lower(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool is_loopback(std::string_view host) {
    return equals_ignoring_case(host, "localhost") || host == "::1" || (is_ipv4_address(host) && host.starts_with("127."));
}

// `address` ("host", "host:port", "[::1]:port", with or without "scheme://")
// with `port` added when it names none: Windows' default for a proxy, where
// libcurl's would be 1080.
std::string with_port(std::string_view address, std::string_view port) {
    std::string_view host = address;
    if (const std::size_t scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
    host = host.substr(0, host.find('/'));
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    std::string result(address);
    // A port after the host; an IPv6 address without brackets is left as it stands.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) return result;
    if (result.ends_with('/')) result.pop_back();
    return result + ":" + std::string(port);
}

}  // namespace

bool bypasses_manual_proxy(std::string_view bypass, std::string_view scheme, std::string_view host, int port) {
    const std::vector<std::string_view> entries = list_entries(bypass, "; \t\r\n");
    bool loopback_bypassed = true;
    for (const std::string_view entry : entries) {
        if (equals_ignoring_case(entry, "<-loopback>")) loopback_bypassed = false;
    }
    if (loopback_bypassed && is_loopback(host)) return true;
    for (std::string_view entry : entries) {
        if (equals_ignoring_case(entry, "<local>")) {
            if (host.find('.') == std::string_view::npos && host.find(':') == std::string_view::npos) return true;
            continue;
        }
        if (const std::size_t colon = entry.find("://"); colon != std::string_view::npos) {
            if (!same_ignoring_case(entry.substr(0, colon), scheme)) continue;
            entry.remove_prefix(colon + 3);
        }
        // "host:port" takes that port only.
        const std::size_t port_colon = entry.rfind(':');
        if (port_colon != std::string_view::npos && entry.find(':') == port_colon &&
            entry.substr(port_colon + 1) == std::to_string(port)) {
            if (wildcard_match(entry.substr(0, port_colon), host)) return true;
            continue;
        }
        if (wildcard_match(entry, host)) return true;
    }
    return false;
}

std::string manual_proxy_for(const ManualProxySettings& settings, std::string_view scheme, std::string_view host,
                             int port) {
    const std::string_view server = ascii_trimmed(settings.server);
    if (!settings.enabled || server.empty()) return std::string();
    if (bypasses_manual_proxy(settings.bypass, scheme, host, port)) return std::string();
    // Each protocol's own server, else the server named without a protocol,
    // else the SOCKS server, as in the browser.
    std::string_view own;
    std::string_view any;
    std::string_view socks;
    for (const std::string_view entry : list_entries(server, "; \t")) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (any.empty()) any = entry;
            continue;
        }
        const std::string_view protocol = ascii_trimmed(entry.substr(0, equals));
        const std::string_view address = ascii_trimmed(entry.substr(equals + 1));
        if (address.empty()) continue;
        if (same_ignoring_case(protocol, scheme) && own.empty()) own = address;
        if (equals_ignoring_case(protocol, "socks") && socks.empty()) socks = address;
    }
    if (!own.empty()) return with_port(own, "80");
    if (!any.empty()) return with_port(any, "80");
    if (!socks.empty()) return "socks4://" + with_port(socks, "1080");
    return std::string();
}

std::string environment_proxy_for(std::string_view scheme, std::string_view host) {
    return environment_choice(scheme, host).value_or(std::string());
}

#ifdef _WIN32
namespace {

std::string utf8_of(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// A string value; empty when it is missing or of another type.
std::string string_value(HKEY key, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) return {};
    value.resize(wcsnlen(value.c_str(), value.size()));
    return utf8_of(value);
}

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

HKEY root_of(RegistryKey key) {
    return key.root == RegistryRoot::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

std::optional<ManualProxySettings> read_manual_proxy_settings(RegistryKey where) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root_of(where), where.path, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
    const std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser> key(opened);
    ManualProxySettings settings;
    DWORD enabled = 0;
    DWORD size = sizeof(enabled);
    if (RegGetValueW(key.get(), nullptr, L"ProxyEnable", RRF_RT_DWORD, nullptr, &enabled, &size) == ERROR_SUCCESS) {
        settings.enabled = enabled != 0;
    }
    settings.server = string_value(key.get(), L"ProxyServer");
    settings.bypass = string_value(key.get(), L"ProxyOverride");
    return settings;
}

std::optional<ManualProxySettings> read_system_proxy_settings(const SystemProxyKeys& keys) {
    // "Make proxy settings per-machine (rather than per-user)": ProxySettingsPerUser is 0.
    DWORD per_user = 1;
    DWORD size = sizeof(per_user);
    const bool per_machine = RegGetValueW(root_of(keys.policy), keys.policy.path, L"ProxySettingsPerUser",
                                          RRF_RT_DWORD, nullptr, &per_user, &size) == ERROR_SUCCESS &&
                             per_user == 0;
    return read_manual_proxy_settings(per_machine ? keys.machine : keys.user);
}
#endif

LinkProxy proxy_for_link(std::string_view url) {
    const LinkTarget target = link_target(url);
    LinkProxy result;
    if (const std::optional<std::string> from_environment = environment_choice(target.scheme, target.host)) {
        result.through_proxy = !from_environment->empty();
        return result;
    }
#ifdef _WIN32
    if (const std::optional<ManualProxySettings> settings = read_system_proxy_settings()) {
        result.from_system = true;
        result.proxy = manual_proxy_for(*settings, target.scheme, target.host, target.port);
        result.through_proxy = !result.proxy.empty();
    }
#endif
    return result;
}

}  // namespace kelvane
