#pragma once
// Takes the body of one download as it streams in and, once the download has
// ended, hands it over for its picture print, only when the download's size
// does not name one local picture alone (SizeRule::settles): it pairs with
// none, to be paired by content, or with several, for content to decide. A
// body whose size settles is dropped undecoded.
// One per download, used by the thread that runs it; the bodies are decoded
// on PrintDecoders' threads.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/link_measure.h"
#include "engine/picture_print.h"
#include "engine/size_rule.h"

namespace kelvane {

// The bytes of bodies that the printers of one run may hold at once, buffers
// counted whole, so that many large bodies arriving together cannot exhaust
// memory. Safe to use from several threads.
class BodyBudget {
public:
    static constexpr std::size_t kRunBytes = std::size_t{512} * 1024 * 1024;

    explicit BodyBudget(std::size_t bytes = kRunBytes) : left_(bytes) {}
    // True, and the bytes are spoken for, when that many are left.
    bool take(std::size_t bytes) {
        const std::lock_guard lock(mutex_);
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }
    void give_back(std::size_t bytes) {
        const std::lock_guard lock(mutex_);
        left_ += bytes;
    }
    std::size_t left() const {
        const std::lock_guard lock(mutex_);
        return left_;
    }

private:
    mutable std::mutex mutex_;
    std::size_t left_;
};

// A finished download's body, its buffer still taken from the budget; given
// back when this ends.
class HeldBody {
public:
    HeldBody(std::vector<char> bytes, BodyBudget& budget, std::size_t held)
        : bytes_(std::move(bytes)), budget_(&budget), held_(held) {}
    HeldBody(HeldBody&& other) noexcept
        : bytes_(std::move(other.bytes_)), budget_(other.budget_), held_(std::exchange(other.held_, 0)) {}
    HeldBody& operator=(HeldBody&&) = delete;
    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;
    ~HeldBody() {
        std::vector<char>().swap(bytes_);
        if (held_ > 0) budget_->give_back(held_);
    }

    std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }

private:
    std::vector<char> bytes_;
    BodyBudget* budget_;
    std::size_t held_;
};

class BodyPrinter {
public:
    // Bodies longer than this are not decoded.
    static constexpr std::size_t kMaxBody = static_cast<std::size_t>(kMaxPictureBytes);

    // `pairs_by_size` knows the run's local picture sizes; it and `budget`
    // must outlive the printer and the body it hands over. A body the budget
    // cannot hold is dropped, and its download gets no print.
    BodyPrinter(const SizeRule& pairs_by_size, BodyBudget& budget) : pairs_by_size_(pairs_by_size), budget_(budget) {}
    ~BodyPrinter() { drop(); }
    BodyPrinter(const BodyPrinter&) = delete;
    BodyPrinter& operator=(const BodyPrinter&) = delete;

    // The body length the response announces, -1 when it announces none;
    // told before the first piece. A length that settles by size, or is too
    // large to decode, means the body is not kept.
    void announced(std::int64_t length);

    // The next piece of the body. The buffer grows within the budget.
    void take(std::string_view piece);

    // The download has ended as `measure` says: its body, to be decoded for
    // the print, when it went fine and its size does not settle; else
    // nothing, and the body is released.
    std::optional<HeldBody> take_body(const LinkMeasure& measure);

    // The bytes the body's buffer takes now; never more than taken from the budget.
    std::size_t capacity() const { return body_.capacity(); }

private:
    // Makes the buffer `bytes` long in all, taken from the budget; false, and
    // the body dropped, when it cannot.
    bool hold(std::size_t bytes);
    void drop();

    const SizeRule& pairs_by_size_;
    BodyBudget& budget_;
    std::vector<char> body_;
    std::size_t held_ = 0;  // taken from the budget: the buffer's capacity
    bool keeping_ = true;
};

// Decodes the bodies of ended downloads for their prints on threads of its
// own, as many as cores, while the downloads go on; a body's budget is given
// back once it is decoded. Each thread looks at `cancel` before each body.
class PrintDecoders {
public:
    explicit PrintDecoders(const std::atomic<bool>* cancel) : cancel_(cancel) {}
    ~PrintDecoders();
    PrintDecoders(const PrintDecoders&) = delete;
    PrintDecoders& operator=(const PrintDecoders&) = delete;

    // Decodes `body` as link `link`'s; on the calling thread when no thread
    // can be started.
    void decode(std::size_t link, HeldBody body);

    // Waits for every body given; the print of each decoded before a cancel,
    // by link, none for a body that is no picture. Throws what a decode threw.
    std::vector<std::pair<std::size_t, std::optional<PicturePrint>>> finish();

private:
    struct Job {
        std::size_t link;
        HeldBody body;
    };

    void work();
    void run(Job& job);
    bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }

    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::size_t busy_ = 0;
    std::vector<std::thread> threads_;
    bool no_threads_ = false;
    std::exception_ptr failure_;
    std::vector<std::pair<std::size_t, std::optional<PicturePrint>>> prints_;
};

}  // namespace kelvane
