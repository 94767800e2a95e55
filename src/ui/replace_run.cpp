#include "ui/replace_run.h"

#include <system_error>
#include <utility>

#include "engine/replace_command.h"
#include "platform/qt_text.h"

namespace kelvane {

ReplaceRun::ReplaceRun(PictureSizes& sizes, QObject* parent) : QObject(parent), sizes_(sizes) {}

ReplaceRun::~ReplaceRun() {
    if (cancel_) cancel_->store(true);
    join();
}

bool ReplaceRun::start(ReplaceRequest request) {
    if (running_) return false;
    join();  // a finished run's thread has ended or is about to
    // Each run has its own flag: a cancelled run that has not seen it yet keeps
    // it, and the next run starts afresh.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const std::atomic<bool>> cancel = cancel_;
    running_ = true;

    auto work = [this, cancel, request = std::move(request)] {
        RunHooks hooks;
        hooks.cancel = cancel.get();
        hooks.progress = [this, cancel](const Text& message) {
            if (cancel->load()) return;
            QMetaObject::invokeMethod(
                this, [this, text = to_qstring(message)] { emit progress(text); }, Qt::QueuedConnection);
        };
        ReplaceResult result = replace_and_copy(request, sizes_, hooks);
        // Delivered on the owner's thread, after every progress message posted before it.
        QMetaObject::invokeMethod(
            this,
            [this, cancel, result = std::move(result)] {
                if (cancel->load() || !running_) return;
                running_ = false;
                emit finished(result);
            },
            Qt::QueuedConnection);
    };
    try {
        thread_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void ReplaceRun::cancel() {
    if (!running_) return;
    cancel_->store(true);
    running_ = false;
}

void ReplaceRun::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace kelvane
