#include "platform/body_printer.h"

#include "platform/picture_print_qt.h"

namespace kelvane {

void BodyPrinter::announced(std::int64_t length) {
    if (length > 0 && (pairs_by_size_.pairs(length) || static_cast<std::uint64_t>(length) > kMaxBody)) {
        keeping_ = false;
        std::string().swap(body_);
        return;
    }
    if (keeping_ && length > 0) body_.reserve(static_cast<std::size_t>(length));
}

void BodyPrinter::take(std::string_view piece) {
    if (!keeping_) return;
    if (body_.size() + piece.size() > kMaxBody) {
        keeping_ = false;
        std::string().swap(body_);
        return;
    }
    try {
        body_.append(piece);
    } catch (...) {
        keeping_ = false;
        std::string().swap(body_);
    }
}

std::optional<PicturePrint> BodyPrinter::finish(const LinkMeasure& measure) {
    std::string body;
    body.swap(body_);
    const bool wanted = keeping_ && measure.ok() && !pairs_by_size_.pairs(measure.size) &&
                        static_cast<std::int64_t>(body.size()) == measure.size;
    keeping_ = false;
    if (!wanted) return std::nullopt;
    return print_of_bytes(body);
}

}  // namespace kelvane
