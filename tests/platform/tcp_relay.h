#pragma once
// A TCP relay on 127.0.0.1 in front of another local port, running from
// construction to destruction on one thread of its own. It counts the
// connections it accepts and the bytes the server side wrote, and can stand
// for a network path with a round-trip time: every chunk is delayed by half
// of it in each direction, and since a loopback connect completes at once,
// a client's first bytes are held until one round trip after the accept, as
// the TCP handshake would hold them.

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace kelvane::testing {

class TcpRelay {
public:
    using Clock = std::chrono::steady_clock;

    explicit TcpRelay(int target_port, std::chrono::microseconds round_trip = std::chrono::microseconds(0))
        : target_port_(target_port), round_trip_(round_trip) {
        listener_ = open_loopback_listener(256, port_);
        if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            port_ = -1;
            return;
        }
        ::fcntl(listener_, F_SETFL, O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }

    ~TcpRelay() {
        stopping_ = true;
        if (wake_[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
        }
        if (thread_.joinable()) thread_.join();
        for (Link& link : links_) close_link(link);
        for (const int fd : {listener_, wake_[0], wake_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }

    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int connections() const { return accepted_; }
    // Bytes the server side has written so far, over all connections.
    std::int64_t server_bytes() const { return server_bytes_; }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;  // empty: the end of the stream
    };
    // One direction of a connection.
    struct Flow {
        int from = -1;
        int to = -1;
        std::deque<Chunk> chunks;
        std::size_t written = 0;  // of the first chunk
        Clock::time_point not_before;
        bool read_done = false;
        bool write_done = false;
    };
    struct Link {
        Flow up;    // client to server
        Flow down;  // server to client
        bool broken = false;
    };

    std::chrono::microseconds one_way() const { return round_trip_ / 2; }

    void accept_all() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) return;
            const int server = connect_target();
            if (server < 0) {
                ::close(client);
                continue;
            }
            ++accepted_;
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Link& link = links_.emplace_back();
            link.up.from = link.down.to = client;
            link.up.to = link.down.from = server;
            link.up.not_before = Clock::now() + round_trip_;
        }
    }

    int connect_target() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(target_port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        return fd;
    }

    void read_into(Flow& flow, Link& link, bool from_server) {
        if (flow.read_done) return;
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::recv(flow.from, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            const Clock::time_point now = Clock::now();
            Clock::time_point due = std::max(now, flow.not_before) + one_way();
            if (!flow.chunks.empty()) due = std::max(due, flow.chunks.back().due);
            if (got < 0) {
                link.broken = true;
                return;
            }
            if (got == 0) {
                flow.read_done = true;
                flow.chunks.push_back({due, {}});
                return;
            }
            if (from_server) server_bytes_ += got;
            flow.chunks.push_back({due, std::string(buffer, static_cast<std::size_t>(got))});
        }
    }

    void write_due(Flow& flow, Link& link, Clock::time_point now) {
        while (!flow.chunks.empty() && flow.chunks.front().due <= now) {
            Chunk& chunk = flow.chunks.front();
            if (chunk.bytes.empty()) {
                ::shutdown(flow.to, SHUT_WR);
                flow.write_done = true;
                flow.chunks.pop_front();
                return;
            }
            const ssize_t sent = ::send(flow.to, chunk.bytes.data() + flow.written, chunk.bytes.size() - flow.written,
                                        MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) link.broken = true;
                return;
            }
            flow.written += static_cast<std::size_t>(sent);
            if (flow.written < chunk.bytes.size()) return;
            flow.written = 0;
            flow.chunks.pop_front();
        }
    }

    static void close_link(Link& link) {
        for (int* fd : {&link.up.from, &link.up.to}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

    void run() {
        std::vector<pollfd> fds;
        while (!stopping_) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next_due = now + std::chrono::milliseconds(100);
            fds.clear();
            fds.push_back({listener_, POLLIN, 0});
            fds.push_back({wake_[0], POLLIN, 0});
            for (Link& link : links_) {
                for (Flow* flow : {&link.up, &link.down}) {
                    short events = flow->read_done ? 0 : POLLIN;
                    if (!flow->chunks.empty()) {
                        if (flow->chunks.front().due <= now) {
                            events |= POLLOUT;
                        } else {
                            next_due = std::min(next_due, flow->chunks.front().due);
                        }
                    }
                    fds.push_back({flow->from, static_cast<short>(events & POLLIN), 0});
                    fds.push_back({flow->to, static_cast<short>(events & POLLOUT), 0});
                }
            }
            const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next_due - now);
            const int millis = static_cast<int>((wait.count() + 999) / 1000);
            ::poll(fds.data(), fds.size(), std::max(millis, 0));
            if (fds[0].revents & POLLIN) accept_all();
            const Clock::time_point after = Clock::now();
            for (Link& link : links_) {
                read_into(link.up, link, false);
                read_into(link.down, link, true);
                write_due(link.up, link, after);
                write_due(link.down, link, after);
            }
            for (auto it = links_.begin(); it != links_.end();) {
                const bool done = it->broken || (it->up.write_done && it->down.write_done);
                if (!done) {
                    ++it;
                    continue;
                }
                close_link(*it);
                it = links_.erase(it);
            }
        }
    }

    int target_port_;
    std::chrono::microseconds round_trip_;
    int listener_ = -1;
    int port_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<std::int64_t> server_bytes_{0};
    std::list<Link> links_;
    std::thread thread_;
};

}  // namespace kelvane::testing
