#pragma once
// The hosts of one download loop: the transfers each has in flight, what
// each has shown of itself, and the room each leaves for another transfer.

#include <cstddef>
#include <map>
#include <string>

namespace kelvane {

// "scheme://host:port" of a request URL, the user name left out.
std::string host_of(const std::string& url);

// What a link's requests showed of its host's answers to HEAD.
enum class HeadShown {
    nothing,
    no_length,    // its HEAD brought no length
    refused,      // after that, its first byte was answered with a success
    not_refused,  // after that, its first byte failed too (a missing picture)
};

struct DownloadHost {
    std::size_t in_flight = 0;
    bool multiplexes = false;  // it has answered over HTTP/2 itself
    // Whether its links are asked HEAD first: doubted from a HEAD that brought
    // no length until that link's first byte tells; refused for the run once
    // a first byte was answered.
    enum class Head { asked, doubted, refused } head = Head::asked;

    bool takes_head() const { return head == Head::asked; }
    void showed(HeadShown shown);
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
