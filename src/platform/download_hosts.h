#pragma once
// The hosts of one download loop: the transfers each has in flight, what
// each has shown of itself, and the room each leaves for another transfer.

#include <cstddef>
#include <map>
#include <string>

namespace kelvane {

// "scheme://host:port" of a request URL, the user name left out.
std::string host_of(const std::string& url);

struct DownloadHost {
    std::size_t in_flight = 0;
    bool multiplexes = false;  // it has answered over HTTP/2 itself
};

class DownloadHosts {
public:
    // Up to `connections_per_host` transfers at once on a host that does not
    // multiplex, up to `streams_per_host` on one that does, and at most
    // `connections` transfers in all on hosts that do not.
    DownloadHosts(std::size_t connections_per_host, std::size_t streams_per_host, std::size_t connections);

    // The host of a request URL.
    DownloadHost& of(const std::string& url);

    // How many more transfers `host` may take now.
    std::size_t room(const DownloadHost& host) const;

    // The host of `url`, a redirect's target included, answered over HTTP/2;
    // one that no link of the run names is left alone.
    void answered_over_http2(const std::string& url);

private:
    std::size_t unshared_in_flight() const;

    const std::size_t connections_per_host_;
    const std::size_t streams_per_host_;
    const std::size_t connections_;
    std::map<std::string, DownloadHost> hosts_;
};

}  // namespace kelvane
