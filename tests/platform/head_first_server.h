#pragma once
// A server on 127.0.0.1 that answers each request with a head, then waits a
// while for the client to close the connection before it sends the body, and
// records which of the two happened for each request target; a HEAD request
// gets the head alone, or with refuses_head a 405 that is not recorded there
// (every request head is kept in requests()). It ignores Range. One
// connection at a time.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/local_http_server.h"

namespace kelvane::testing {

// The target of a request, such as "/p1.jpg".
inline std::string target_of(const RawConnection& connection) {
    const std::string& request = connection.request();
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

class HeadFirstServer {
public:
    enum class Seen { nothing, closed_before_body, body_sent };
    friend void PrintTo(Seen seen, std::ostream* out) {
        *out << (seen == Seen::closed_before_body ? "closed before body"
                 : seen == Seen::body_sent        ? "body sent"
                                                  : "nothing");
    }
    // The head and body for a request target.
    using Answer = std::function<std::pair<std::string, std::string>(const std::string& target)>;

    // `patience`: how long the server waits for the client to close.
    HeadFirstServer(Answer answer, std::chrono::milliseconds patience, bool refuses_head = false)
        : server_([this, answer = std::move(answer), patience, refuses_head](RawConnection& c) {
              if (refuses_head && c.request().starts_with("HEAD ")) {
                  c.send("HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                  return;
              }
              busy_ = true;
              const std::string target = target_of(c);
              const auto [head, body] = answer(target);
              Seen seen = Seen::closed_before_body;
              // A HEAD is answered with the head alone.
              if (c.send(head) && !c.request().starts_with("HEAD ") && !c.client_closed_within(patience)) {
                  c.send(body);
                  seen = Seen::body_sent;
              }
              const std::lock_guard lock(mutex_);
              seen_[target] = seen;
              last_ = seen;
              ++handled_;
              busy_ = false;
          }) {}

    std::string url(const std::string& target) const { return server_.url(target); }
    int port() const { return server_.port(); }
    // The request heads received so far, in order.
    std::vector<std::string> requests() const { return server_.requests(); }

    // What the latest connection saw, once its handling has ended (waiting up
    // to three seconds for that); forgotten once asked.
    Seen last_seen() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (last_ != Seen::nothing || std::chrono::steady_clock::now() >= deadline) {
                    return std::exchange(last_, Seen::nothing);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // What the latest connection for each target saw, once at least
    // `connections` connections in all have been handled and none is being
    // handled (waiting up to three seconds for that): a client may be done
    // before the server is.
    std::map<std::string, Seen> seen_by_target(int connections) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if ((handled_ >= connections && !busy_) || std::chrono::steady_clock::now() >= deadline) return seen_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Seen> seen_;
    Seen last_ = Seen::nothing;
    int handled_ = 0;
    std::atomic<bool> busy_{false};
    RawHttpServer server_;
};

}  // namespace kelvane::testing
