#include "platform/link_download.h"

#include <cstdint>
#include <string_view>

namespace kelvane {
namespace {

bool suffices(const LengthSuffices& length_suffices, std::int64_t length) {
    try {
        return length_suffices(length);
    } catch (...) {
        return false;
    }
}

RequestEnd measured(LinkMeasure measure) {
    RequestEnd end;
    end.measure = std::move(measure);
    return end;
}

RequestEnd ask_again(curl::Method method) {
    RequestEnd end;
    end.next = method;
    return end;
}

RequestEnd settle_get(LinkDownload& download, const curl::Ended& ended) {
    const curl::Transfer& transfer = download.transfer;
    RequestEnd end;
    if (transfer.stopped_after_head && ended.code == CURLE_WRITE_ERROR) {
        end.measure = {.size = transfer.head.content_length, .http_status = transfer.head.status};
    } else {
        const DownloadFailure failure = curl::failure_of(ended, transfer);
        end.measure = {.size = failure == DownloadFailure::none ? transfer.received : 0,
                       .failure = failure,
                       .http_status = ended.status};
    }
    if (download.printer) {
        if (std::optional<HeldBody> body = download.printer->take_body(*end.measure)) end.body.emplace(std::move(*body));
    }
    download.printer.reset();
    download.easy.reset();
    return end;
}

// The head alone settles the link; else the first byte is asked for, or the
// whole body when the head announced a length that does not do.
RequestEnd settle_head(LinkDownload& download, const curl::Ended& ended, const LengthSuffices& length_suffices) {
    download.easy.reset();
    const curl::ResponseHead& head = download.transfer.head;
    if (curl::fails_before_any_answer(ended)) {
        return measured({.failure = curl::failure_of(ended, download.transfer), .http_status = ended.status});
    }
    if (ended.code == CURLE_OK && head.complete && head.announces_length()) {
        if (head.content_length > kMaxPictureBytes) {
            return measured({.failure = DownloadFailure::too_large, .http_status = head.status});
        }
        if (suffices(length_suffices, head.content_length)) {
            return measured({.size = head.content_length, .http_status = head.status});
        }
        return ask_again(curl::Method::get);
    }
    download.head_brought_no_length = true;
    RequestEnd end = ask_again(curl::Method::first_byte);
    end.head_shown = HeadShown::no_length;
    return end;
}

// The total length of a range's answer settles the link, or the whole body
// is asked for; a host that ignored the range sent it already.
RequestEnd read_first_byte(LinkDownload& download, const curl::Ended& ended, const LengthSuffices& length_suffices) {
    const curl::ResponseHead& head = download.transfer.head;
    const bool stopped = ended.code == CURLE_WRITE_ERROR && download.transfer.stopped_after_head;
    const bool ranged = (ended.code == CURLE_OK || stopped) && head.complete && head.status == 206;
    if (!ranged && head.status != 416) return settle_get(download, ended);
    download.printer.reset();
    download.easy.reset();
    if (ranged && head.range_total > kMaxPictureBytes) {
        return measured({.failure = DownloadFailure::too_large, .http_status = head.status});
    }
    if (ranged && head.range_total > 0 && suffices(length_suffices, head.range_total)) {
        return measured({.size = head.range_total, .http_status = head.status});
    }
    return ask_again(curl::Method::get);
}

// After the link's own HEAD brought no length, a success tells that the host
// refuses HEAD, a failure that the link fails whatever it is asked.
RequestEnd settle_first_byte(LinkDownload& download, const curl::Ended& ended, const LengthSuffices& length_suffices) {
    const curl::ResponseHead& head = download.transfer.head;
    const bool answered = head.complete && head.status >= 200 && head.status <= 299;
    RequestEnd end = read_first_byte(download, ended, length_suffices);
    if (download.head_brought_no_length) end.head_shown = answered ? HeadShown::refused : HeadShown::not_refused;
    return end;
}

}  // namespace

bool set_up_request(LinkDownload& download, const RequestSetUp& set_up) {
    download.transfer = curl::Transfer{};
    download.printer.reset();
    download.easy.reset(curl_easy_init());
    if (!download.easy) return false;
    curl::Transfer& transfer = download.transfer;
    transfer.body_limit = kMaxPictureBytes;
    // A host that ignores the range sends the whole body: as for a GET.
    if (download.method != curl::Method::head) {
        transfer.length_suffices = &set_up.length_suffices;
        if (set_up.print_unless != nullptr) {
            BodyPrinter& printer = download.printer.emplace(*set_up.print_unless, set_up.body_budget);
            transfer.sink = [&printer](std::string_view piece) {
                printer.take(piece);
                return true;
            };
            transfer.on_final_head = [&printer](std::int64_t announced) { printer.announced(announced); };
        }
    }
    CURL* const easy = download.easy.get();
    if (!curl::set_up(easy, download.url, download.method, set_up.options, set_up.headers, transfer) ||
        curl_easy_setopt(easy, CURLOPT_SHARE, set_up.share) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &download) != CURLE_OK) {
        download.easy.reset();
        return false;
    }
    return true;
}

RequestEnd settle_request(LinkDownload& download, const curl::Ended& ended, const LengthSuffices& length_suffices) {
    switch (download.method) {
        case curl::Method::head:
            return settle_head(download, ended, length_suffices);
        case curl::Method::first_byte:
            return settle_first_byte(download, ended, length_suffices);
        case curl::Method::get:
            break;
    }
    return settle_get(download, ended);
}

}  // namespace kelvane
