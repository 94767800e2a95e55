#pragma once
// What measuring one uploaded link gives smart mode: its size in bytes, or
// why the download is not a picture's.

#include <cstdint>
#include <optional>

#include "engine/picture_print.h"

namespace kelvane {

// No picture is larger than this: a download announcing more is stopped at
// its head, and a body without a length is read no further.
inline constexpr std::int64_t kMaxPictureBytes = 64 * 1024 * 1024;

enum class DownloadFailure {
    none,
    not_a_link,          // not an http or https address
    name_not_found,      // the host name does not resolve
    no_connection,       // refused, unreachable, or the connection failed
    proxy_unreachable,   // the proxy does not resolve or takes no connection
    tls,                 // the server's certificate is not trusted
    tls_handshake,       // no TLS handshake with the server (it may not speak TLS)
    timed_out,           // no answer, or too slow, within the time limits
    cut_off,             // the body ended before its announced length, or the connection broke
    empty_body,          // a success status with nothing in it
    http_status,         // a status outside 200-299 (an error page's size is not a picture's)
    too_many_redirects,
    too_large,           // announces, or sends, more than kMaxPictureBytes
    other,
};

struct LinkMeasure {
    std::int64_t size = 0;  // bytes of the body; 0 when the download failed
    DownloadFailure failure = DownloadFailure::none;
    long http_status = 0;   // the last response's status, 0 when none came
    // What the download shows; only for a download that went fine and whose
    // size does not name one local picture alone (SizeRule::settles), and
    // only when it decodes.
    std::optional<PicturePrint> print = {};
    // Its body was read whole to be printed and is no picture that decodes.
    bool not_a_picture = false;

    bool ok() const { return failure == DownloadFailure::none; }
};

}  // namespace kelvane
