// The proxy a link goes through: the environment's variables as libcurl reads
// them, and Windows' manual proxy settings with their exceptions.

#include "platform/system_proxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scoped_env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvane {
namespace {

using testing::ScopedEnv;

// Every proxy variable cleared for the scope.
struct NoProxyEnvironment {
    ScopedEnv variables[8] = {{"http_proxy", nullptr},  {"HTTP_PROXY", nullptr}, {"https_proxy", nullptr},
                              {"HTTPS_PROXY", nullptr}, {"all_proxy", nullptr},  {"ALL_PROXY", nullptr},
                              {"no_proxy", nullptr},    {"NO_PROXY", nullptr}};
};

TEST(ManualProxy, ServerPerProtocolAndExceptions) {
    struct Case {
        const char* what;
        ManualProxySettings settings;
        const char* url_scheme;
        const char* host;
        int port;
        const char* want;
    };
    const Case cases[] = {
        {"one server for all", {true, "proxy.corp:8080", ""}, "https", "img.example.com", 443, "proxy.corp:8080"},
        {"switched off", {false, "proxy.corp:8080", ""}, "http", "img.example.com", 80, ""},
        {"no server", {true, " ", ""}, "http", "img.example.com", 80, ""},
        {"per protocol: http", {true, "http=p1:80;https=p2:443;ftp=p3:21", ""}, "http", "a.com", 80, "p1:80"},
        {"per protocol: https", {true, "http=p1:80; https=p2:443", ""}, "https", "a.com", 443, "p2:443"},
        {"per protocol: none for https", {true, "http=p1:80;ftp=p3:21", ""}, "https", "a.com", 443, ""},
        {"SOCKS serves the others", {true, "http=p1:80;socks=s:1080", ""}, "https", "a.com", 443, "socks4://s:1080"},
        {"scheme in the value kept", {true, "http://p1:3128", ""}, "https", "a.com", 443, "http://p1:3128"},
        {"exception by name", {true, "p:1", "img.example.com"}, "http", "IMG.example.com", 80, ""},
        {"exception by wildcard", {true, "p:1", "intranet;*.example.com"}, "https", "img.example.com", 443, ""},
        {"wildcard does not take the bare domain", {true, "p:1", "*.example.com"}, "http", "example.com", 80, "p:1"},
        {"address prefix", {true, "p:1", "10.*;192.168.*"}, "http", "192.168.1.20", 80, ""},
        {"<local>: a name without a dot", {true, "p:1", "<local>"}, "http", "fileserver", 80, ""},
        {"<local> leaves dotted names", {true, "p:1", "<local>"}, "http", "img.example.com", 80, "p:1"},
        {"loopback never goes through the proxy", {true, "p:1", ""}, "http", "127.0.0.1", 8080, ""},
        {"localhost too", {true, "p:1", "*.corp"}, "http", "localhost", 80, ""},
        {"<-loopback> sends loopback to the proxy", {true, "p:1", "<-loopback>"}, "http", "127.0.0.1", 80, "p:1"},
        {"exception with a port: that port", {true, "p:1", "img.example.com:8080"}, "http", "img.example.com", 8080, ""},
        {"exception with a port: other ports", {true, "p:1", "img.example.com:8080"}, "http", "img.example.com", 80, "p:1"},
        {"exception with a scheme: that scheme", {true, "p:1", "https://img.example.com"}, "https", "img.example.com", 443, ""},
        {"exception with a scheme: others", {true, "p:1", "https://img.example.com"}, "http", "img.example.com", 80, "p:1"},
        {"empty entries and spaces", {true, "p:1", " ; ;  *.cdn.com ;"}, "http", "a.cdn.com", 80, ""},
        // Windows takes port 80 for a server named without one; libcurl would take 1080.
        {"no port: 80", {true, "proxy.corp", ""}, "https", "a.com", 443, "proxy.corp:80"},
        {"no port, per protocol", {true, "http=p1;https=p2:3128", ""}, "http", "a.com", 80, "p1:80"},
        {"no port, with a scheme", {true, "http://p1", ""}, "https", "a.com", 443, "http://p1:80"},
        {"no port, IPv6", {true, "[fd00::1]", ""}, "http", "a.com", 80, "[fd00::1]:80"},
        {"IPv6 with its port", {true, "[fd00::1]:3128", ""}, "http", "a.com", 80, "[fd00::1]:3128"},
        {"no port, SOCKS: 1080", {true, "http=p1:80;socks=s", ""}, "https", "a.com", 443, "socks4://s:1080"},
        // A server named without a protocol serves every protocol the list does not name.
        {"mixed list: the others", {true, "http=proxy1:8080;proxy2:3128", ""}, "https", "a.com", 443, "proxy2:3128"},
        {"mixed list: the one named", {true, "http=proxy1:8080;proxy2:3128", ""}, "http", "a.com", 80, "proxy1:8080"},
        {"mixed list: named after it", {true, "proxy2:3128;https=p3:443", ""}, "https", "a.com", 443, "p3:443"},
        {"mixed list: before SOCKS", {true, "socks=s:1080;proxy2", ""}, "https", "a.com", 443, "proxy2:80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manual_proxy_for(c.settings, c.url_scheme, c.host, c.port), c.want);
    }
}

TEST(EnvironmentProxy, ChosenAsLibcurlChoosesIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> variables;
        const char* scheme;
        const char* host;
        const char* want;
    };
    const Case cases[] = {
        {"none", {}, "http", "a.com", ""},
        {"http_proxy", {{"http_proxy", "p:1"}}, "http", "a.com", "p:1"},
        {"HTTPS_PROXY in capitals", {{"HTTPS_PROXY", "p:2"}}, "https", "a.com", "p:2"},
#ifndef _WIN32
        // Windows has one variable whatever the case of its name.
        {"HTTP_PROXY in capitals is not read", {{"HTTP_PROXY", "p:1"}}, "http", "a.com", ""},
        {"lower case first", {{"https_proxy", "p:3"}, {"HTTPS_PROXY", "p:2"}}, "https", "a.com", "p:3"},
#endif
        {"all_proxy for the rest", {{"http_proxy", "p:1"}, {"ALL_PROXY", "p:9"}}, "https", "a.com", "p:9"},
        {"no_proxy by domain", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "http", "img.example.com", ""},
        {"no_proxy with a dot", {{"http_proxy", "p:1"}, {"NO_PROXY", ".example.com"}}, "http", "example.com", ""},
        {"no_proxy does not take other names", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "http",
         "badexample.com", "p:1"},
        {"no_proxy list and star", {{"http_proxy", "p:1"}, {"no_proxy", "a.org, *"}}, "http", "b.net", ""},
        {"no_proxy address", {{"http_proxy", "p:1"}, {"no_proxy", "127.0.0.1"}}, "http", "127.0.0.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoProxyEnvironment clear;
        std::vector<std::unique_ptr<ScopedEnv>> set;
        for (const auto& [name, value] : c.variables) set.push_back(std::make_unique<ScopedEnv>(name, value));
        EXPECT_EQ(environment_proxy_for(c.scheme, c.host), c.want);
    }
}

TEST(ProxyForLink, TheEnvironmentComesFirst) {
    const NoProxyEnvironment clear;
    const ScopedEnv proxy("https_proxy", "http://127.0.0.1:3128");
    const ScopedEnv no_proxy("no_proxy", "direct.example.com");

    const LinkProxy through = proxy_for_link("https://user:pw@img.example.com:8443/a.jpg?x#y");
    EXPECT_TRUE(through.through_proxy);
    EXPECT_FALSE(through.from_system);  // libcurl reads the variables itself
    EXPECT_FALSE(proxy_for_link("https://direct.example.com/a.jpg").through_proxy);
    EXPECT_FALSE(proxy_for_link("https://user:pw@DIRECT.example.com:8443/a.jpg").through_proxy);
}

#ifdef _WIN32
// A key of the test's own in place of Internet Settings, so that the user's
// settings are never touched.
class ManualProxyRegistry : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Software\\Kelvane tests\\代理 (2)";

    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kelvane tests");
    }
    void set_dword(const wchar_t* name, DWORD value) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
    }
    void set_string(const wchar_t* name, const std::wstring& value) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

TEST_F(ManualProxyRegistry, ReadsTheValuesTheSettingsWrite) {
    const std::optional<ManualProxySettings> nothing_set = read_manual_proxy_settings({RegistryRoot::current_user, kKey});
    ASSERT_TRUE(nothing_set);
    EXPECT_FALSE(nothing_set->enabled);
    EXPECT_EQ(nothing_set->server, "");

    set_dword(L"ProxyEnable", 1);
    set_string(L"ProxyServer", L"http=代理.corp:8080;https=10.0.0.1:3128");
    set_string(L"ProxyOverride", L"*.corp;<local>");
    const std::optional<ManualProxySettings> settings = read_manual_proxy_settings({RegistryRoot::current_user, kKey});
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->enabled);
    EXPECT_EQ(settings->server, "http=代理.corp:8080;https=10.0.0.1:3128");
    EXPECT_EQ(settings->bypass, "*.corp;<local>");

    set_dword(L"ProxyEnable", 0);
    EXPECT_FALSE(read_manual_proxy_settings({RegistryRoot::current_user, kKey})->enabled);
    EXPECT_FALSE(read_manual_proxy_settings({RegistryRoot::current_user, L"Software\\Kelvane tests\\missing"}));
}

// Group policy's "per machine" makes Windows follow the machine's settings,
// whatever the user's say; without it, or set to per user, the user's count.
TEST_F(ManualProxyRegistry, PerMachineSettingsWhenPolicySaysSo) {
    const auto make_key = [](const wchar_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    };
    const auto put = [](HKEY key, const wchar_t* name, const std::wstring& value) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    const auto put_dword = [](HKEY key, const wchar_t* name, DWORD value) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    };
    const SystemProxyKeys keys{.policy = {RegistryRoot::current_user, L"Software\\Kelvane tests\\policy"},
                               .user = {RegistryRoot::current_user, L"Software\\Kelvane tests\\user"},
                               .machine = {RegistryRoot::current_user, L"Software\\Kelvane tests\\machine"}};
    const HKEY user = make_key(keys.user.path);
    const HKEY machine = make_key(keys.machine.path);
    put_dword(user, L"ProxyEnable", 0);
    put_dword(machine, L"ProxyEnable", 1);
    put(machine, L"ProxyServer", L"proxy.corp");
    RegCloseKey(user);
    RegCloseKey(machine);

    struct Case {
        const char* what;
        std::optional<DWORD> per_user;  // the policy's value; none: no policy
        bool enabled;
        const char* server;
    };
    const Case cases[] = {
        {"no policy: the user's", std::nullopt, false, ""},
        {"per user: the user's", 1, false, ""},
        {"per machine: the machine's", 0, true, "proxy.corp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, keys.policy.path);
        if (c.per_user) {
            const HKEY policy = make_key(keys.policy.path);
            put_dword(policy, L"ProxySettingsPerUser", *c.per_user);
            RegCloseKey(policy);
        }
        const std::optional<ManualProxySettings> settings = read_system_proxy_settings(keys);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->enabled, c.enabled);
        EXPECT_EQ(settings->server, c.server);
        EXPECT_EQ(manual_proxy_for(*settings, "https", "img.example.com", 443), *c.server ? "proxy.corp:80" : "");
    }
}
#endif

}  // namespace
}  // namespace kelvane
