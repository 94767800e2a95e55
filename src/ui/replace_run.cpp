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
            // Looked at again on arrival: a cancel may come while the message is on its way.
            if (!cancel->load()) post({.cancel = cancel, .progress = to_qstring(message), .result = std::nullopt});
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
    // Taken on the owner's thread after every progress message posted before it.
    post({.cancel = cancel, .progress = std::nullopt, .result = std::move(result)});
}

void ReplaceRun::post(Mail mail) {
    {
        const std::lock_guard lock(mail_mutex_);
        mail_.push_back(std::move(mail));
    }
    QMetaObject::invokeMethod(this, "take_mail", Qt::QueuedConnection);
}

void ReplaceRun::take_mail() {
    std::deque<Mail> taken;
    {
        const std::lock_guard lock(mail_mutex_);
        taken.swap(mail_);
    }
    for (Mail& mail : taken) {
        if (mail.cancel->load() || !running_) continue;
        if (mail.progress) emit progress(*mail.progress);
        if (mail.result) {
            running_ = false;
            emit finished(*mail.result);
        }
    }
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
