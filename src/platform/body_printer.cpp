#include "platform/body_printer.h"

#include <algorithm>
#include <system_error>

#include "platform/picture_print_qt.h"

namespace kelvane {

bool BodyPrinter::hold(std::size_t bytes) {
    if (bytes <= held_) return true;
    if (bytes > kMaxBody || !budget_.take(bytes - held_)) {
        drop();
        return false;
    }
    try {
        // A vector's reserve gives exactly what it asks for.
        body_.reserve(bytes);
    } catch (...) {
        budget_.give_back(bytes - held_);
        drop();
        return false;
    }
    held_ = bytes;
    return true;
}

void BodyPrinter::drop() {
    keeping_ = false;
    std::vector<char>().swap(body_);
    budget_.give_back(held_);
    held_ = 0;
}

void BodyPrinter::announced(std::int64_t length) {
    if (!keeping_ || length <= 0) return;
    if (pairs_by_size_.settles(length) ||
        !hold(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), kMaxBody + 1)))) {
        drop();
    }
}

void BodyPrinter::take(std::string_view piece) {
    if (!keeping_) return;
    const std::size_t needed = body_.size() + piece.size();
    if (needed > held_) {
        // Twice the buffer where the budget allows, else just enough.
        const std::size_t doubled = std::min(std::max(needed, 2 * held_), kMaxBody);
        const bool room_to_double = doubled > needed && budget_.left() >= doubled - held_;
        if (!hold(room_to_double ? doubled : needed)) return;
    }
    body_.insert(body_.end(), piece.begin(), piece.end());
}

std::optional<HeldBody> BodyPrinter::take_body(const LinkMeasure& measure) {
    const bool wanted = keeping_ && measure.ok() && !pairs_by_size_.settles(measure.size) &&
                        static_cast<std::int64_t>(body_.size()) == measure.size;
    if (!wanted) {
        drop();
        return std::nullopt;
    }
    keeping_ = false;
    HeldBody body(std::move(body_), budget_, std::exchange(held_, 0));
    body_ = {};
    return body;
}

PrintDecoders::~PrintDecoders() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PrintDecoders::decode(std::size_t link, HeldBody body) {
    std::unique_lock lock(mutex_);
    jobs_.push_back({link, std::move(body)});
    if (threads_.empty() && !no_threads_) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < cores; ++t) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        no_threads_ = threads_.empty();
    }
    if (no_threads_) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        run(job);
        return;
    }
    lock.unlock();
    changed_.notify_one();
}

void PrintDecoders::run(Job& job) {
    if (cancelled()) return;
    std::optional<PicturePrint> print;
    std::exception_ptr failure;
    try {
        print = print_of_bytes(job.body.bytes());
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    if (failure) {
        if (!failure_) failure_ = failure;
        return;
    }
    prints_.emplace_back(job.link, std::move(print));
}

void PrintDecoders::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            lock.unlock();
            run(job);
        }  // the body's buffer goes back to the budget here
        lock.lock();
        --busy_;
        changed_.notify_all();
    }
}

std::vector<std::pair<std::size_t, std::optional<PicturePrint>>> PrintDecoders::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
    return std::move(prints_);
}

}  // namespace kelvane
