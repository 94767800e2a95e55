#pragma once
// Test servers on 127.0.0.1, on a port the system picks, running from
// construction to destruction.
//
// LocalHttpServer wraps an httplib server (plain or TLS) with routes set by the
// test. RawHttpServer answers each connection with hand-written bytes, one
// connection at a time, and records the request heads it receives: for
// answers an HTTP library will not give (no Content-Length, a connection
// dropped mid-body, a stall) and for checking the request byte by byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace kelvane::testing {

inline constexpr const char* kLoopback = "127.0.0.1";

class LocalHttpServer {
public:
    using Routes = std::function<void(httplib::Server&)>;

    explicit LocalHttpServer(const Routes& routes, std::unique_ptr<httplib::Server> server = nullptr,
                             std::string scheme = "http")
        : server_(server ? std::move(server) : std::make_unique<httplib::Server>()), scheme_(std::move(scheme)) {
        routes(*server_);
        server_->set_read_timeout(2, 0);
        server_->set_write_timeout(2, 0);
        server_->set_keep_alive_timeout(1);
        port_ = server_->bind_to_any_port(kLoopback);
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() is only heard once the loop runs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LocalHttpServer() {
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = -1;
    std::thread thread_;
};

// One accepted connection of a RawHttpServer; its request head is read already.
class RawConnection {
public:
    RawConnection(int fd, std::string request, const std::function<bool()>& wait_for_stop)
        : fd_(fd), request_(std::move(request)), wait_for_stop_(wait_for_stop) {}

    const std::string& request() const { return request_; }

    // Writes all of `bytes`; false once the peer is gone.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Makes the coming close abort the connection (RST) instead of ending it.
    void abort_on_close() {
        const linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

    // Waits up to `limit` for the client to close its end; true once it has.
    bool client_closed_within(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            pollfd closing{fd_, POLLIN | POLLRDHUP, 0};
            if (::poll(&closing, 1, 10) > 0) {
                char byte = 0;
                if (::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return true;
                if (closing.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
        }
    }

    // Keeps the connection open and silent until the server stops.
    void hold() { wait_for_stop_(); }

private:
    int fd_;
    std::string request_;
    const std::function<bool()>& wait_for_stop_;
};

class RawHttpServer {
public:
    using Handler = std::function<void(RawConnection&)>;

    explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = open_loopback_listener(16, port_);
        if (listener_ < 0) return;
        thread_ = std::thread([this] { serve(); });
    }

    ~RawHttpServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }

    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // The request heads received so far, up to and including the blank line.
    std::vector<std::string> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    int connections() const { return connections_; }

private:
    void serve() {
        while (!stop_requested()) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            std::string request = read_request_head(fd);
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            RawConnection connection(fd, std::move(request), wait_for_stop_);
            handler_(connection);
            ::close(fd);
        }
    }

    bool stop_requested() const {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
    std::atomic<int> connections_{0};
    const std::function<bool()> wait_for_stop_ = [this] {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
        return true;
    };
};

}  // namespace kelvane::testing
