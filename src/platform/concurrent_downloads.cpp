#include "platform/concurrent_downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/body_printer.h"
#include "platform/curl_request.h"

namespace kelvane {
namespace {

using curl::Multi;
using curl::Share;

// "scheme://host:port" of a request URL, the user name left out.
std::string host_of(const std::string& url) {
    const std::size_t authority = url.find("://");
    if (authority == std::string::npos) return url;
    const std::size_t end = std::min(url.find_first_of("/?", authority + 3), url.size());
    const std::size_t at = url.rfind('@', end);
    const std::size_t host = at == std::string::npos || at < authority ? authority + 3 : at + 1;
    return url.substr(0, authority + 3) + url.substr(host, end - host);
}

// The longest wait for libcurl's sockets; a cancel not woken is seen after it.
constexpr int kPollMillis = 1000;

struct Host {
    std::size_t in_flight = 0;
    bool multiplexes = false;  // it has answered over HTTP/2 itself
};

// One link's download: its head alone first when that may settle it; the
// first byte when the host refused the head, its size then told by the
// Content-Range; then a GET.
struct LinkDownload {
    std::size_t index = 0;
    std::string url;
    Host* host = nullptr;
    curl::Method method = curl::Method::get;
    curl::Transfer transfer;
    curl::Easy easy;
    std::optional<BodyPrinter> printer;
};

// The download loops running now, by the cancel flag each watches.
class RunningLoops {
public:
    static RunningLoops& all() {
        static RunningLoops loops;
        return loops;
    }
    void add(const std::atomic<bool>* cancel, CURLM* multi) {
        const std::lock_guard lock(mutex_);
        loops_.emplace(cancel, multi);
    }
    void remove(const std::atomic<bool>* cancel, CURLM* multi) {
        const std::lock_guard lock(mutex_);
        const auto [first, last] = loops_.equal_range(cancel);
        for (auto it = first; it != last; ++it) {
            if (it->second == multi) {
                loops_.erase(it);
                return;
            }
        }
    }
    // curl_multi_wakeup may be called from any thread; the lock keeps each
    // handle alive while it is woken.
    void wake(const std::atomic<bool>* cancel) {
        const std::lock_guard lock(mutex_);
        const auto [first, last] = loops_.equal_range(cancel);
        for (auto it = first; it != last; ++it) curl_multi_wakeup(it->second);
    }

private:
    std::mutex mutex_;
    std::multimap<const std::atomic<bool>*, CURLM*> loops_;
};

// Makes `multi` one of the running loops while it lives.
class Running {
public:
    Running(const std::atomic<bool>* cancel, CURLM* multi) : cancel_(multi != nullptr ? cancel : nullptr), multi_(multi) {
        if (cancel_ != nullptr) RunningLoops::all().add(cancel_, multi_);
    }
    ~Running() {
        if (cancel_ != nullptr) RunningLoops::all().remove(cancel_, multi_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    const std::atomic<bool>* cancel_;
    CURLM* multi_;
};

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
            download->host = &hosts_[host_of(download->url)];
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
            if (curl_multi_poll(multi_.get(), nullptr, 0, kPollMillis, nullptr) != CURLM_OK) break;
            if (cancelled()) break;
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

    // A host that multiplexes takes its streams on the connection it has;
    // any other transfer may need a connection of its own, and one that waits
    // in libcurl for a free connection would spend its time limits there.
    std::size_t room(const Host& host) const {
        const std::size_t cap = host.multiplexes ? kMaxStreamsPerHost : connections_per_host_;
        if (host.in_flight >= cap) return 0;
        if (!host.multiplexes && unshared_in_flight() >= kMaxConnections) return 0;
        return cap - host.in_flight;
    }

    std::size_t unshared_in_flight() const {
        std::size_t in_flight = 0;
        for (const auto& [name, host] : hosts_) {
            if (!host.multiplexes) in_flight += host.in_flight;
        }
        return in_flight;
    }

    // Starts every waiting download whose host has room, in link order.
    void start_waiting() {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            LinkDownload& download = **it;
            if (room(*download.host) == 0) {
                ++it;
                continue;
            }
            it = waiting_.erase(it);
            if (!start(download)) end(download.index, {.failure = DownloadFailure::other});
        }
    }

    bool start(LinkDownload& download) {
        download.transfer = curl::Transfer{};
        download.printer.reset();
        download.easy.reset(curl_easy_init());
        if (!download.easy) return false;
        curl::Transfer& transfer = download.transfer;
        transfer.body_limit = kMaxPictureBytes;
        // A host that ignores the range sends the whole body: as for a GET.
        if (download.method != curl::Method::head) {
            transfer.length_suffices = &length_suffices_;
            if (print_unless_ != nullptr) {
                BodyPrinter& printer = download.printer.emplace(*print_unless_, body_budget_);
                transfer.sink = [&printer](std::string_view piece) {
                    printer.take(piece);
                    return true;
                };
                transfer.on_final_head = [&printer](std::int64_t announced) { printer.announced(announced); };
            }
        }
        CURL* const easy = download.easy.get();
        if (!curl::set_up(easy, download.url, download.method, options_, headers_.get(), transfer) ||
            curl_easy_setopt(easy, CURLOPT_SHARE, share_.get()) != CURLE_OK ||
            curl_easy_setopt(easy, CURLOPT_PRIVATE, &download) != CURLE_OK ||
            curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            download.easy.reset();
            return false;
        }
        ++download.host->in_flight;
        return true;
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
            switch (download.method) {
                case curl::Method::head:
                    settle_head(download, ended);
                    break;
                case curl::Method::first_byte:
                    settle_first_byte(download, ended);
                    break;
                case curl::Method::get:
                    settle_get(download, ended);
                    break;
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
        const auto host = hosts_.find(host_of(url));
        if (host != hosts_.end()) host->second.multiplexes = true;
    }

    bool suffices(std::int64_t length) const {
        try {
            return length_suffices_(length);
        } catch (...) {
            return false;
        }
    }

    // Another request for the link, taking its turn before the waiting links.
    void ask_again(LinkDownload& download, curl::Method method) {
        download.method = method;
        waiting_.push_front(&download);
    }

    // The head alone settles the link; else the first byte is asked for,
    // or the whole body when the head announced a length that does not do.
    void settle_head(LinkDownload& download, const curl::Ended& ended) {
        download.easy.reset();
        const curl::ResponseHead& head = download.transfer.head;
        if (curl::fails_before_any_answer(ended)) {
            end(download.index, {.failure = curl::failure_of(ended, download.transfer), .http_status = ended.status});
            return;
        }
        if (ended.code == CURLE_OK && head.complete && head.announces_length()) {
            if (head.content_length > kMaxPictureBytes) {
                end(download.index, {.failure = DownloadFailure::too_large, .http_status = head.status});
            } else if (suffices(head.content_length)) {
                end(download.index, {.size = head.content_length, .http_status = head.status});
            } else {
                ask_again(download, curl::Method::get);
            }
            return;
        }
        ask_again(download, curl::Method::first_byte);
    }

    // The total length of a range's answer settles the link, or the whole
    // body is asked for; a host that ignored the range sent it already.
    void settle_first_byte(LinkDownload& download, const curl::Ended& ended) {
        const curl::ResponseHead& head = download.transfer.head;
        const bool stopped = ended.code == CURLE_WRITE_ERROR && download.transfer.stopped_after_head;
        const bool ranged = (ended.code == CURLE_OK || stopped) && head.complete && head.status == 206;
        if (!ranged && head.status != 416) {
            settle_get(download, ended);
            return;
        }
        download.printer.reset();
        download.easy.reset();
        if (ranged && head.range_total > kMaxPictureBytes) {
            end(download.index, {.failure = DownloadFailure::too_large, .http_status = head.status});
        } else if (ranged && head.range_total > 0 && suffices(head.range_total)) {
            end(download.index, {.size = head.range_total, .http_status = head.status});
        } else {
            ask_again(download, curl::Method::get);
        }
    }

    void settle_get(LinkDownload& download, const curl::Ended& ended) {
        const curl::Transfer& transfer = download.transfer;
        LinkMeasure measure;
        if (transfer.stopped_after_head && ended.code == CURLE_WRITE_ERROR) {
            measure = {.size = transfer.head.content_length, .http_status = transfer.head.status};
        } else {
            const DownloadFailure failure = curl::failure_of(ended, transfer);
            measure = {.size = failure == DownloadFailure::none ? transfer.received : 0,
                       .failure = failure,
                       .http_status = ended.status};
        }
        if (download.printer) {
            if (std::optional<HeldBody> body = download.printer->take_body(measure)) {
                decoders_.decode(download.index, std::move(*body));
            }
        }
        download.printer.reset();
        download.easy.reset();
        end(download.index, std::move(measure));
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

    std::vector<LinkMeasure> measures_;
    std::vector<bool> ended_flags_;
    std::size_t ended_ = 0;
    // Declared before the handles that use them, so destroyed after them.
    Multi multi_;
    Share share_;
    curl::List headers_;
    std::map<std::string, Host> hosts_;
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
