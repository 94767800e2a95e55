#include "platform/body_printer.h"

#include "platform/picture_print_qt.h"

namespace kelvane {

bool BodyPrinter::hold(std::size_t bytes) {
    if (bytes <= held_) return true;
    if (bytes > kMaxBody || !budget_.take(bytes - held_)) {
        drop();
        return false;
    }
    held_ = bytes;
    return true;
}

void BodyPrinter::drop() {
    keeping_ = false;
    std::string().swap(body_);
    budget_.give_back(held_);
    held_ = 0;
}

void BodyPrinter::announced(std::int64_t length) {
    if (!keeping_ || length <= 0) return;
    if (pairs_by_size_.pairs(length) || !hold(static_cast<std::size_t>(std::min<std::uint64_t>(
                                             static_cast<std::uint64_t>(length), kMaxBody + 1)))) {
        drop();
        return;
    }
    body_.reserve(static_cast<std::size_t>(length));
}

void BodyPrinter::take(std::string_view piece) {
    if (!keeping_ || !hold(body_.size() + piece.size())) return;
    try {
        body_.append(piece);
    } catch (...) {
        drop();
    }
}

std::optional<PicturePrint> BodyPrinter::finish(const LinkMeasure& measure) {
    std::string body;
    body.swap(body_);
    const bool wanted = keeping_ && measure.ok() && !pairs_by_size_.pairs(measure.size) &&
                        static_cast<std::int64_t>(body.size()) == measure.size;
    std::optional<PicturePrint> print = wanted ? print_of_bytes(body) : std::nullopt;
    drop();
    return print;
}

}  // namespace kelvane
