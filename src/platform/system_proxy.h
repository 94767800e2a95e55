#pragma once
// The proxy a download goes through, as the system names it.
//
// The environment's variables come first, as libcurl reads them (http_proxy;
// HTTPS_PROXY or https_proxy; ALL_PROXY or all_proxy; NO_PROXY or no_proxy):
// libcurl itself follows them. On Windows, when they name no proxy for the
// link, the manual proxy of the system's settings (Settings, Network and
// Internet, Proxy; the same as Internet Options, LAN settings; the machine's
// when group policy makes them per machine) is followed with its list of
// exceptions. A proxy script (PAC) and automatic detection
// are not followed.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

struct LinkProxy {
    // The link goes through a proxy (as far as can be told before the
    // download: redirects are not foreseen).
    bool through_proxy = false;
    // Chosen from the system's settings: libcurl is told `proxy` (empty for
    // no proxy) and nothing of the environment. Otherwise libcurl reads the
    // environment itself.
    bool from_system = false;
    std::string proxy;
};

// The proxy for `url`, an absolute http or https URL.
LinkProxy proxy_for_link(std::string_view url);

// Windows' manual proxy settings, as the registry holds them under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings.
struct ManualProxySettings {
    bool enabled = false;  // ProxyEnable
    std::string server;    // ProxyServer: "host:port", or "http=host:port;https=host:port;socks=host:port"
    std::string bypass;    // ProxyOverride: "*.example.com;10.*;<local>"
};

// The proxy `settings` name for a link of `scheme` to `host` (port `port`):
// the scheme's own server, else the server named without a protocol, else
// the SOCKS server; with Windows' default port (80, 1080 for SOCKS) when it
// names none. Empty when they are off, name none for the scheme, or list the
// host as an exception.
std::string manual_proxy_for(const ManualProxySettings& settings, std::string_view scheme, std::string_view host,
                             int port);

// True when the exceptions list `bypass` (ProxyOverride) takes `host`: an
// entry with "*" wildcards matching the host, or "host:port", ignoring case;
// "<local>" for host names without a dot; loopback addresses (localhost,
// 127.*, ::1) always, unless the list holds "<-loopback>".
bool bypasses_manual_proxy(std::string_view bypass, std::string_view scheme, std::string_view host, int port);

// The proxy the environment's variables name for `scheme` and `host`, as
// libcurl chooses it; empty when none, or when no_proxy lists the host.
std::string environment_proxy_for(std::string_view scheme, std::string_view host);

#ifdef _WIN32
enum class RegistryRoot { current_user, local_machine };

struct RegistryKey {
    RegistryRoot root = RegistryRoot::current_user;
    const wchar_t* path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
};

// Where the system's proxy settings lie.
struct SystemProxyKeys {
    // Group policy's ProxySettingsPerUser: 0 makes the settings the machine's.
    RegistryKey policy = {RegistryRoot::local_machine,
                          L"Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"};
    RegistryKey user = {};
    RegistryKey machine = {RegistryRoot::local_machine, RegistryKey{}.path};
};

// The manual proxy settings under `where`; nothing when the key cannot be opened.
std::optional<ManualProxySettings> read_manual_proxy_settings(RegistryKey where = {});

// The settings Windows follows: the machine's when policy makes them per
// machine, else the user's.
std::optional<ManualProxySettings> read_system_proxy_settings(const SystemProxyKeys& keys = {});
#endif

}  // namespace kelvane
