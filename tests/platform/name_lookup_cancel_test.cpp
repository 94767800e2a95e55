// A cancel while a host name is being looked up, against a name server that
// never answers: the run gives up at once instead of waiting for the lookup.
//
// glibc reads its name servers from /etc/resolv.conf alone, and Debian's
// libcurl looks names up with getaddrinfo on a thread of its own (no c-ares,
// so CURLOPT_DNS_SERVERS is refused). This program therefore brings its own
// getaddrinfo, found before glibc's by the dynamic linker: names under
// ".unanswered.test" are sent as a query to SilentNameServer on 127.0.0.1,
// and the lookup waits for its answer; every other name goes to glibc.

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/concurrent_downloads.h"
#include "platform/http_test_support.h"
#include "platform/scoped_env.h"

namespace {

constexpr std::string_view kUnansweredDomain = ".unanswered.test";

// The port of the silent name server that lives now; 0 for none.
std::atomic<int> silent_server_port{0};

sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Asks the silent name server for `name` and waits for its answer, which
// comes only when the server ends.
int ask_silent_server(const char* name) {
    const int port = silent_server_port.load();
    if (port == 0) return EAI_NONAME;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return EAI_SYSTEM;
    const sockaddr_in server = loopback_address(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
        ::send(fd, name, std::char_traits<char>::length(name), 0) >= 0) {
        char answer[64];
        ::recv(fd, answer, sizeof answer, 0);
    }
    ::close(fd);
    return EAI_AGAIN;
}

}  // namespace

extern "C" int getaddrinfo(const char* __restrict name, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict result) {
    if (name != nullptr && std::string_view(name).ends_with(kUnansweredDomain)) return ask_silent_server(name);
    using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next == nullptr ? EAI_SYSTEM : next(name, service, hints, result);
}

namespace kelvane {
namespace {

using namespace std::chrono_literals;

// A name server on 127.0.0.1 (UDP) that reads every query and answers none
// while it lives; when it ends, each asker hears that its lookup failed.
class SilentNameServer {
public:
    SilentNameServer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback_address(0);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        silent_server_port = ntohs(address.sin_port);
        reader_ = std::thread([this] {
            while (!stopping_) read_queries(20);
        });
    }
    ~SilentNameServer() { end(); }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool ready() const { return silent_server_port.load() != 0; }

    // Waits up to `limit` for a query of `name`.
    bool wait_for_query(const std::string& name, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return asked_.wait_for(lock, limit, [&] {
            for (const std::string& query : queries_) {
                if (query == name) return true;
            }
            return false;
        });
    }

    // Stops reading and tells every asker that its lookup failed.
    void end() {
        stopping_ = true;
        if (reader_.joinable()) reader_.join();
        silent_server_port = 0;
        if (fd_ < 0) return;
        read_queries(0);
        const std::lock_guard lock(mutex_);
        for (const sockaddr_in& asker : askers_) {
            ::sendto(fd_, "fail", 4, 0, reinterpret_cast<const sockaddr*>(&asker), sizeof asker);
        }
        ::close(fd_);
        fd_ = -1;
    }

private:
    void read_queries(int wait_millis) {
        pollfd readable{fd_, POLLIN, 0};
        while (::poll(&readable, 1, wait_millis) > 0) {
            char query[256];
            sockaddr_in asker{};
            socklen_t length = sizeof asker;
            const ssize_t size =
                ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&asker), &length);
            if (size < 0) return;
            {
                const std::lock_guard lock(mutex_);
                askers_.push_back(asker);
                queries_.emplace_back(query, static_cast<std::size_t>(size));
            }
            asked_.notify_all();
            wait_millis = 0;
        }
    }

    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::vector<sockaddr_in> askers_;
    std::vector<std::string> queries_;
};

TEST(NameLookupCancelTest, CancelEndsTheRunWhileTheNameServerNeverAnswers) {
    // No proxy may take the name: it must be looked up here.
    const testing::ScopedEnv http_proxy("http_proxy", nullptr);
    const testing::ScopedEnv http_proxy_upper("HTTP_PROXY", nullptr);
    const testing::ScopedEnv all_proxy("all_proxy", nullptr);
    const testing::ScopedEnv all_proxy_upper("ALL_PROXY", nullptr);
    SilentNameServer name_server;
    ASSERT_TRUE(name_server.ready());
    const std::string host = "pictures" + std::string(kUnansweredDomain);
    const TextArray links = {Text("http://" + host + "/p1.jpg"), Text("http://" + host + "/p2.jpg")};
    // The default limits: the lookup alone would hold the run for a minute.
    HttpOptions options;
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;

    auto run = std::async(std::launch::async, [&] { return measure_links_concurrently(links, options, 16); });
    ASSERT_TRUE(name_server.wait_for_query(host, 30s)) << "the host name was never looked up";
    cancel = true;
    wake_downloads(cancel);
    // Only a generous ceiling: a run that waits for the lookup never returns
    // while the name server lives.
    const bool returned = run.wait_for(30s) == std::future_status::ready;
    name_server.end();  // a run still waiting ends now
    EXPECT_TRUE(returned) << "the run waited for the name lookup";
    EXPECT_EQ(run.get(), std::nullopt);
}

}  // namespace
}  // namespace kelvane
