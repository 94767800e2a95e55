#pragma once
// An HTTP/1.0 server on 127.0.0.1 for many clients at once, running from
// construction to destruction: a listen backlog of 128 and a thread per
// connection, so that no connection waits to be accepted. Each request is
// answered after a fixed delay with the body the test gives for its target,
// and the server counts how many requests wait for their answer at once.
//
// Asked to gather, the first answers wait instead until that many requests
// wait together, which shows how many transfers a client keeps in flight
// however busy the machine.
//
// Given a bandwidth, the server sends no faster than that, all connections
// together, like a downlink they share: each piece of an answer waits for
// its turn on the link, and a connection the client has closed gets no more.
// It counts the bytes it sent, heads included.
//
// A HEAD request gets the head alone. By default each answer is HTTP/1.0
// and closes its connection; with keep_alive, answers are HTTP/1.1 and the
// connection waits for the client's next request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace kelvane::testing {

struct PictureServerStyle {
    bool keep_alive = false;
    // HEAD requests for targets that start with this get 405; empty: none do.
    std::string refuses_head_under{};
    // A GET asking for "Range: bytes=0-0" gets that byte in a 206 with the
    // total in its Content-Range; else the range is ignored.
    bool honours_ranges = false;
    // When set, the first answers wait, at most the delay, until this many
    // requests wait at once; once they have, every answer goes out at once.
    int gather = 0;
    // When set, shared with other servers: the requests waiting for their
    // answer on all of them, and the most that ever did at once.
    std::shared_ptr<std::atomic<int>> waiting_everywhere{};
    std::shared_ptr<std::atomic<int>> most_waiting_everywhere{};
};

class PictureServer {
public:
    // The body for a request target such as "/p1.jpg"; nothing to close the
    // connection without an answer.
    using Bodies = std::function<std::optional<std::string>(std::string_view target)>;

    using Style = PictureServerStyle;

    // `bytes_per_second`: the bandwidth all connections share; 0 for no limit.
    PictureServer(Bodies bodies, std::chrono::milliseconds delay, std::int64_t bytes_per_second = 0, Style style = {})
        : bodies_(std::move(bodies)), delay_(delay), bytes_per_second_(bytes_per_second), style_(std::move(style)) {
        listener_ = open_loopback_listener(128, port_);
        if (listener_ < 0) return;
        acceptor_ = std::thread([this] { accept_all(); });
    }

    ~PictureServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        if (acceptor_.joinable()) acceptor_.join();
        // No thread is added once the acceptor has ended.
        for (std::thread& thread : connections_) thread.join();
        if (listener_ >= 0) ::close(listener_);
    }

    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
    }

    // Connections accepted so far.
    int connections() const { return accepted_; }
    // The most requests that waited for their answer at the same time. Each
    // one is a transfer the client had in flight, since a transfer cannot end
    // before its answer starts.
    int most_waiting() const { return most_waiting_; }
    // Bytes sent so far, over all connections.
    std::int64_t bytes_sent() const { return bytes_sent_; }
    // Request targets in the order they arrived.
    std::vector<std::string> targets() const {
        const std::lock_guard lock(mutex_);
        return targets_;
    }
    // HEAD requests among them.
    int heads() const { return heads_; }

private:
    void accept_all() {
        while (!stopping()) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++accepted_;
            const std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                answer(fd);
                ::close(fd);
            });
        }
    }

    // Answers requests on `fd` until the connection ends: one, or with
    // keep_alive, every request the client sends.
    void answer(int fd) {
        while (answer_one(fd) && style_.keep_alive) {
            if (!wait_for_request(fd)) return;
        }
    }

    // Waits for the client's next request; false once it closes or the server stops.
    bool wait_for_request(int fd) const {
        while (!stopping()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            char byte = 0;
            return ::recv(fd, &byte, 1, MSG_PEEK) > 0;
        }
        return false;
    }

    // False when the connection cannot take another answer.
    bool answer_one(int fd) {
        const std::string head = read_request_head(fd);
        if (head.empty()) return false;
        const std::size_t space = head.find(' ');
        const std::string target =
            space == std::string::npos ? std::string() : head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        const bool head_only = head.starts_with("HEAD ");
        {
            const std::lock_guard lock(mutex_);
            targets_.push_back(target);
        }
        if (head_only) ++heads_;
        const int waiting = ++waiting_;
        raise_to(most_waiting_, waiting);
        if (style_.waiting_everywhere && style_.most_waiting_everywhere) {
            raise_to(*style_.most_waiting_everywhere, ++*style_.waiting_everywhere);
        }
        {
            std::unique_lock lock(mutex_);
            if (style_.gather > 0 && waiting >= style_.gather) gathered_ = true;
            stopped_.notify_all();
            stopped_.wait_for(lock, delay_, [this] { return stopping_ || gathered_; });
        }
        --waiting_;
        if (style_.waiting_everywhere) --*style_.waiting_everywhere;
        const std::string version = style_.keep_alive ? "HTTP/1.1 " : "HTTP/1.0 ";
        const std::string connection = style_.keep_alive ? "" : "Connection: close\r\n";
        if (head_only && !style_.refuses_head_under.empty() && target.starts_with(style_.refuses_head_under)) {
            return send_all(fd, version + "405 Method Not Allowed\r\nContent-Length: 0\r\n" + connection + "\r\n") &&
                   style_.keep_alive;
        }
        std::optional<std::string> body = bodies_(target);
        if (!body) return false;
        std::string status = "200 OK";
        std::string range;
        if (style_.honours_ranges && !head_only && head.find("\r\nRange: bytes=0-0\r\n") != std::string::npos &&
            !body->empty()) {
            status = "206 Partial Content";
            range = "Content-Range: bytes 0-0/" + std::to_string(body->size()) + "\r\n";
            body->resize(1);
        }
        const std::string response_head = version + status + "\r\nContent-Type: image/jpeg\r\n" + range +
                                          "Content-Length: " + std::to_string(body->size()) + "\r\n" + connection +
                                          "\r\n";
        if (bytes_per_second_ <= 0) {
            if (!send_all(fd, head_only ? response_head : response_head + *body)) return false;
        } else {
            if (!send_throttled(fd, response_head)) return false;
            for (std::size_t at = 0; !head_only && at < body->size(); at += kPiece) {
                if (!send_throttled(fd, std::string_view(*body).substr(at, kPiece))) return false;
            }
        }
        if (style_.keep_alive) return true;
        ::shutdown(fd, SHUT_WR);
        return false;
    }

    static void raise_to(std::atomic<int>& most, int value) {
        int seen = most;
        while (value > seen && !most.compare_exchange_weak(seen, value)) {
        }
    }

    bool send_all(int fd, std::string_view rest) {
        while (!rest.empty()) {
            const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes_sent_ += sent;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Waits for the piece's turn on the shared link, then sends it unless the
    // client has closed the connection meanwhile.
    bool send_throttled(int fd, std::string_view piece) {
        std::chrono::steady_clock::time_point sent_by;
        {
            const std::lock_guard lock(mutex_);
            const auto now = std::chrono::steady_clock::now();
            link_free_at_ = std::max(link_free_at_, now) +
                            std::chrono::microseconds(static_cast<std::int64_t>(piece.size()) * 1'000'000 /
                                                      bytes_per_second_);
            sent_by = link_free_at_;
        }
        std::this_thread::sleep_until(sent_by);
        if (client_closed(fd)) return false;
        return send_all(fd, piece);
    }

    static bool client_closed(int fd) {
        pollfd closing{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&closing, 1, 0) <= 0) return false;
        char byte = 0;
        return (closing.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ||
               ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

    bool stopping() const {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    // A piece of a throttled answer: 8 KB take 3.3 ms at 2.5 MB/s.
    static constexpr std::size_t kPiece = 8 * 1024;

    Bodies bodies_;
    std::chrono::milliseconds delay_;
    std::int64_t bytes_per_second_;
    Style style_;
    std::chrono::steady_clock::time_point link_free_at_;  // guarded by mutex_
    std::atomic<std::int64_t> bytes_sent_{0};
    int listener_ = -1;
    int port_ = -1;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool gathered_ = false;  // guarded by mutex_
    std::vector<std::thread> connections_;
    std::vector<std::string> targets_;
    std::atomic<int> accepted_{0};
    std::atomic<int> heads_{0};
    std::atomic<int> waiting_{0};
    std::atomic<int> most_waiting_{0};
};

}  // namespace kelvane::testing
