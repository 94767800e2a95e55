#include "platform/concurrent_downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/body_printer.h"
#include "platform/curl_request.h"
#include "platform/download_hosts.h"
#include "platform/link_download.h"
#include "platform/running_loops.h"

namespace kelvane {
namespace {

using curl::Multi;
using curl::Share;

// The longest wait for libcurl's sockets; a cancel not woken is seen after it.
constexpr int kPollMillis = 1000;

class DownloadLoop {
public:
    DownloadLoop(const TextArray& links, const HttpOptions& options, std::size_t connections_per_host,
                 const LengthSuffices& length_suffices, const DownloadsEnded& on_ended, const SizeRule* print_unless)
        : links_(links),
          options_(options),
          connections_per_host_(std::max<std::size_t>(connections_per_host, 1)),
          length_suffices_(length_suffices),
          on_ended_(on_ended),
          print_unless_(print_unless),
          head_first_(static_cast<bool>(length_suffices)),
          measures_(links.size()) {}

    std::optional<std::vector<LinkMeasure>> run() {
        if (on_ended_) on_ended_(0, links_.size());
        if (cancelled()) return std::nullopt;
        if (!links_.empty() && !set_up()) {
            for (std::size_t i = 0; i < links_.size(); ++i) end(i, {.failure = DownloadFailure::other});
            return measures_;
        }
        for (std::size_t i = 0; i < links_.size(); ++i) {
            auto download = std::make_unique<LinkDownload>();
            download->index = i;
            download->url = links_[i].empty() ? std::string() : request_url(links_[i]);
            if (download->url.empty()) {
                end(i, {.failure = DownloadFailure::not_a_link});
                continue;
            }
            download->host = &hosts_.of(download->url);
            download->method = head_first_ ? curl::Method::head : curl::Method::get;
            waiting_.push_back(download.get());
            downloads_.push_back(std::move(download));
        }
        // Woken by wake_downloads; a cancel without it is seen at the next poll.
        const Running running_loop(options_.cancel, multi_.get());
        while (ended_ < links_.size()) {
            start_waiting();
            int running = 0;
            if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) break;
            const bool some_ended = take_ended();
            if (cancelled()) break;
            if (ended_ == links_.size()) break;
            // Their room goes to waiting links before anything else.
            if (some_ended) continue;
            int active_sockets = 0;
            if (curl_multi_poll(multi_.get(), nullptr, 0, kPollMillis, &active_sockets) != CURLM_OK) break;
            if (cancelled()) break;
            if (active_sockets == 0) wake_stalled_bodies();
        }
        drop_in_flight();
        if (cancelled()) return std::nullopt;
        // The loop only breaks early on a libcurl fault: what did not end failed.
        for (std::size_t i = 0; i < links_.size(); ++i) {
            if (!ended_flags_.empty() && !ended_flags_[i]) end(i, {.failure = DownloadFailure::other});
        }
        for (auto& [link, print] : decoders_.finish()) {
            measures_[link].not_a_picture = !print;
            measures_[link].print = std::move(print);
        }
        if (cancelled()) return std::nullopt;
        return measures_;
    }

    ~DownloadLoop() { drop_in_flight(); }

private:
    bool cancelled() const { return options_.cancel != nullptr && options_.cancel->load(); }

    bool set_up() {
        multi_.reset(curl_multi_init());
        share_.reset(curl_share_init());
        headers_ = curl::request_headers();
        if (!multi_ || !share_ || !headers_) return false;
        ended_flags_.assign(links_.size(), false);
        // TLS sessions and name lookups serve every connection of the run.
        curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(multi_.get(), CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(connections_per_host_));
        curl_multi_setopt(multi_.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kMaxConnections));
        curl_multi_setopt(multi_.get(), CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(kMaxStreamsPerHost));
        return true;
    }

    // Starts every waiting download whose host has room, in link order.
    void start_waiting() {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            LinkDownload& download = **it;
            if (hosts_.room(*download.host) == 0) {
                ++it;
                continue;
            }
            it = waiting_.erase(it);
            if (!start(download)) end(download.index, {.failure = DownloadFailure::other});
        }
    }

    bool start(LinkDownload& download) {
        // A host that refused HEAD, or may have, is not asked it.
        if (download.method == curl::Method::head && !download.host->takes_head()) {
            download.method = curl::Method::first_byte;
        }
        const RequestSetUp set_up{.options = options_,
                                  .headers = headers_.get(),
                                  .share = share_.get(),
                                  .length_suffices = length_suffices_,
                                  .print_unless = print_unless_,
                                  .body_budget = body_budget_};
        if (!set_up_request(download, set_up)) return false;
        if (curl_multi_add_handle(multi_.get(), download.easy.get()) != CURLM_OK) {
            download.easy.reset();
            return false;
        }
        ++download.host->in_flight;
        in_flight_.emplace(&download, BodyWatch{});
        return true;
    }

    // libcurl 7.88 can take a multiplexed stream's data off the socket while
    // it runs another transfer, and then wait for the socket to turn readable
    // for it again, which never happens once the server has sent everything:
    // the transfer stalls until its low-speed limit ends it. After a quiet
    // poll, an HTTP/2 transfer with its head whose body took no byte since
    // the last quiet poll is paused and resumed, once until a byte comes,
    // which has libcurl read it at once. (Resuming restarts the low-speed
    // clock, so a server that really went silent is only given one more poll.)
    void wake_stalled_bodies() {
        for (auto& [download, watch] : in_flight_) {
            const curl::Transfer& transfer = download->transfer;
            if (!transfer.head.complete || transfer.head_only) continue;
            const bool still = transfer.received == watch.received;
            watch.received = transfer.received;
            if (!still) {
                watch.woken = false;
                continue;
            }
            long version = 0;
            if (watch.woken || curl_easy_getinfo(download->easy.get(), CURLINFO_HTTP_VERSION, &version) != CURLE_OK ||
                version != CURL_HTTP_VERSION_2_0) {
                continue;
            }
            watch.woken = true;
            // Nothing arrives between the two calls, so resuming has nothing
            // held back to deliver; the transfer's total time limit still applies.
            if (curl_easy_pause(download->easy.get(), CURLPAUSE_ALL) == CURLE_OK) {
                curl_easy_pause(download->easy.get(), CURLPAUSE_CONT);
            }
        }
    }

    // True when some transfer ended.
    bool take_ended() {
        bool some = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            some = true;
            void* data = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
            auto& download = *static_cast<LinkDownload*>(data);
            const curl::Ended ended = curl::ended(message->easy_handle, message->data.result);
            note_protocol(message->easy_handle);
            curl_multi_remove_handle(multi_.get(), message->easy_handle);
            --download.host->in_flight;
            in_flight_.erase(&download);
            RequestEnd request_end = settle_request(download, ended, length_suffices_);
            download.host->showed(request_end.head_shown);
            if (request_end.body) decoders_.decode(download.index, std::move(*request_end.body));
            if (request_end.measure) {
                end(download.index, std::move(*request_end.measure));
            } else {
                ask_again(download, request_end.next);
            }
        }
        return some;
    }

    // A host whose own answer came over HTTP/2 takes more of its links at
    // once; a redirect's target speaks only for its own host.
    void note_protocol(CURL* easy) {
        long version = 0;
        char* url = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) != CURLE_OK ||
            version != CURL_HTTP_VERSION_2_0 || curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
            url == nullptr) {
            return;
        }
        hosts_.answered_over_http2(url);
    }

    // Another request for the link, taking its turn before the waiting links.
    void ask_again(LinkDownload& download, curl::Method method) {
        download.method = method;
        waiting_.push_front(&download);
    }

    void end(std::size_t index, LinkMeasure measure) {
        measures_[index] = std::move(measure);
        if (!ended_flags_.empty()) ended_flags_[index] = true;
        ++ended_;
        if (on_ended_ && !cancelled()) on_ended_(ended_, links_.size());
    }

    void drop_in_flight() {
        for (const auto& download : downloads_) {
            if (download->easy && multi_) curl_multi_remove_handle(multi_.get(), download->easy.get());
            download->easy.reset();
        }
    }

    const TextArray& links_;
    const HttpOptions& options_;
    const std::size_t connections_per_host_;
    const LengthSuffices length_suffices_;
    const DownloadsEnded on_ended_;
    const SizeRule* print_unless_;
    BodyBudget body_budget_;
    // After the budget: the bodies it decodes hold some of it.
    PrintDecoders decoders_{options_.cancel};
    const bool head_first_;

    // A download in the multi handle, as the last quiet poll saw it.
    struct BodyWatch {
        std::int64_t received = -1;  // its body's bytes
        bool woken = false;          // paused and resumed since its last byte
    };
    std::unordered_map<LinkDownload*, BodyWatch> in_flight_;
    std::vector<LinkMeasure> measures_;
    std::vector<bool> ended_flags_;
    std::size_t ended_ = 0;
    // Declared before the handles that use them, so destroyed after them.
    Multi multi_;
    Share share_;
    curl::List headers_;
    DownloadHosts hosts_{connections_per_host_, kMaxStreamsPerHost, kMaxConnections};
    std::vector<std::unique_ptr<LinkDownload>> downloads_;
    std::deque<LinkDownload*> waiting_;
};

}  // namespace

void wake_downloads(const std::atomic<bool>& cancel) { RunningLoops::all().wake(&cancel); }

DownloadsSetUp::DownloadsSetUp() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

DownloadsSetUp::~DownloadsSetUp() {
    if (ok_) curl_global_cleanup();
}

std::optional<std::vector<LinkMeasure>> measure_links_concurrently(const TextArray& links, const HttpOptions& options,
                                                                   std::size_t connections_per_host,
                                                                   const LengthSuffices& length_suffices,
                                                                   const DownloadsEnded& on_ended,
                                                                   const SizeRule* print_unless) {
    DownloadLoop loop(links, options, connections_per_host, length_suffices, on_ended, print_unless);
    return loop.run();
}

}  // namespace kelvane
