#include "platform/download_hosts.h"

#include <algorithm>

namespace kelvane {

std::string host_of(const std::string& url) {
    const std::size_t authority = url.find("://");
    if (authority == std::string::npos) return url;
    const std::size_t end = std::min(url.find_first_of("/?", authority + 3), url.size());
    const std::size_t at = url.rfind('@', end);
    const std::size_t host = at == std::string::npos || at < authority ? authority + 3 : at + 1;
    return url.substr(0, authority + 3) + url.substr(host, end - host);
}

void DownloadHost::showed(HeadShown shown) {
    switch (shown) {
        case HeadShown::nothing:
            break;
        case HeadShown::no_length:
            if (head == Head::asked) head = Head::doubted;
            break;
        case HeadShown::refused:
            head = Head::refused;
            break;
        case HeadShown::not_refused:
            if (head == Head::doubted) head = Head::asked;
            break;
    }
}

DownloadHosts::DownloadHosts(std::size_t connections_per_host, std::size_t streams_per_host, std::size_t connections)
    : connections_per_host_(connections_per_host), streams_per_host_(streams_per_host), connections_(connections) {}

DownloadHost& DownloadHosts::of(const std::string& url) { return hosts_[host_of(url)]; }

// A host that multiplexes takes its streams on the connection it has; any
// other transfer may need a connection of its own, and one that waits in
// libcurl for a free connection would spend its time limits there.
std::size_t DownloadHosts::room(const DownloadHost& host) const {
    const std::size_t cap = host.multiplexes ? streams_per_host_ : connections_per_host_;
    if (host.in_flight >= cap) return 0;
    if (!host.multiplexes && unshared_in_flight() >= connections_) return 0;
    return cap - host.in_flight;
}

void DownloadHosts::answered_over_http2(const std::string& url) {
    const auto host = hosts_.find(host_of(url));
    if (host != hosts_.end()) host->second.multiplexes = true;
}

std::size_t DownloadHosts::unshared_in_flight() const {
    std::size_t in_flight = 0;
    for (const auto& [name, host] : hosts_) {
        if (!host.multiplexes) in_flight += host.in_flight;
    }
    return in_flight;
}

}  // namespace kelvane
