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

// The bytes of bodies that the printers of one run may hold at once, so that
// many large bodies arriving together cannot exhaust memory. Used on the
// downloads' one thread.
class BodyBudget {
public:
    static constexpr std::size_t kRunBytes = std::size_t{512} * 1024 * 1024;

    explicit BodyBudget(std::size_t bytes = kRunBytes) : left_(bytes) {}
    // True, and the bytes are spoken for, when that many are left.
    bool take(std::size_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }
    void give_back(std::size_t bytes) { left_ += bytes; }

private:
    std::size_t left_;
};

class BodyPrinter {
public:
    // Bodies longer than this are not decoded.
    static constexpr std::size_t kMaxBody = static_cast<std::size_t>(kMaxPictureBytes);

    // `pairs_by_size` knows the run's local picture sizes; it and `budget`
    // must outlive the printer. A body the budget cannot hold is dropped, and
    // its download gets no print.
    BodyPrinter(const SizeRule& pairs_by_size, BodyBudget& budget) : pairs_by_size_(pairs_by_size), budget_(budget) {}
    ~BodyPrinter() { drop(); }
    BodyPrinter(const BodyPrinter&) = delete;
    BodyPrinter& operator=(const BodyPrinter&) = delete;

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
    // Makes room for `bytes` in all; false, and the body dropped, when it cannot.
    bool hold(std::size_t bytes);
    void drop();

    const SizeRule& pairs_by_size_;
    BodyBudget& budget_;
    std::string body_;
    std::size_t held_ = 0;  // taken from the budget
    bool keeping_ = true;
};

}  // namespace kelvane
