#pragma once
// Takes the body of one download as it streams in and gives its picture
// print at the end, only when the download's size pairs with no local
// picture: a body whose size pairs is dropped without decoding. One per
// download, used by the thread that runs it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/link_measure.h"
#include "engine/picture_print.h"
#include "engine/size_rule.h"

namespace kelvane {

class BodyPrinter {
public:
    // Bodies longer than this are not decoded.
    static constexpr std::size_t kMaxBody = static_cast<std::size_t>(kMaxPictureBytes);

    // `pairs_by_size` knows the run's local picture sizes; it must outlive the printer.
    explicit BodyPrinter(const SizeRule& pairs_by_size) : pairs_by_size_(pairs_by_size) {}

    // The body length the response announces, -1 when it announces none;
    // told before the first piece. A length that pairs by size, or is too
    // large to decode, means the body is not kept.
    void announced(std::int64_t length);

    // The next piece of the body.
    void take(std::string_view piece);

    // The download has ended as `measure` says: the print when it went fine,
    // its size pairs with no local picture and the body decodes. The body is
    // released either way.
    std::optional<PicturePrint> finish(const LinkMeasure& measure);

private:
    const SizeRule& pairs_by_size_;
    std::string body_;
    bool keeping_ = true;
};

}  // namespace kelvane
