#include "ui/replace_run.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "platform/qt_text.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

ReplaceResult failed(Text message) { return ReplaceResult::unchanged(ReplaceResult::Outcome::failed, std::move(message)); }

}  // namespace

ReplaceRun::ReplaceRun(PictureProbe& probe, QObject* parent) : QObject(parent), probe_(probe) {}

ReplaceRun::~ReplaceRun() {
    // The probe is woken only for threads still going: with none left, it may be gone already.
    reap_ended();
    if (cancel_ && !workers_.empty()) {
        cancel_->store(true);
        probe_.wake(*cancel_);
    }
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

bool ReplaceRun::start(ReplaceRequest request) {
    if (running_) return false;
    reap_ended();
    // Each run has its own flag: a cancelled run that has not seen it yet keeps
    // it, and the next run starts afresh beside it.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const std::atomic<bool>> cancel = cancel_;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    running_ = true;

    auto work = [this, cancel, ended, request = std::move(request)] {
        RunHooks hooks;
        hooks.cancel = cancel.get();
        hooks.progress = [this, cancel](const Text& message) {
            if (cancel->load()) return;
            // Looked at again on arrival: a cancel may come while the message is on its way.
            QMetaObject::invokeMethod(
                this,
                [this, cancel, text = to_qstring(message)] {
                    if (!cancel->load() && running_) emit progress(text);
                },
                Qt::QueuedConnection);
        };
        ReplaceResult result;
        try {
            result = run_replace(request, probe_, hooks);
        } catch (const std::bad_alloc&) {
            result = failed(message_run_failed(text_from_utf8("内存不足")));
        } catch (const std::exception& error) {
            result = failed(message_run_failed(text_from_utf8(error.what())));
        } catch (...) {
            result = failed(message_run_failed(text_from_utf8("未知错误")));
        }
        deliver(cancel, std::move(result));
        ended->store(true);
    };
    try {
        workers_.push_back({std::thread(std::move(work)), ended});
    } catch (const std::system_error&) {
        deliver(cancel, failed(message_run_not_started()));
    }
    return true;
}

void ReplaceRun::deliver(const std::shared_ptr<const std::atomic<bool>>& cancel, ReplaceResult result) {
    // Delivered on the owner's thread, after every progress message posted before it.
    QMetaObject::invokeMethod(
        this,
        [this, cancel, result = std::move(result)] {
            if (cancel->load() || !running_) return;
            running_ = false;
            emit finished(result);
        },
        Qt::QueuedConnection);
}

void ReplaceRun::cancel() {
    if (!running_) return;
    cancel_->store(true);
    probe_.wake(*cancel_);
    running_ = false;
}

void ReplaceRun::reap_ended() {
    std::erase_if(workers_, [](Worker& worker) {
        if (!worker.ended->load()) return false;
        worker.thread.join();
        return true;
    });
}

}  // namespace kelvane
