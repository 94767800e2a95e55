#pragma once
// One press of "替换并复制" at a time, run on a thread of its own: local files
// are read and links downloaded there while the window goes on. Progress and
// results come back to the owner's thread through a mailbox under a lock of
// the standard library's, which ThreadSanitizer sees (Qt's own event queue,
// which carries only the knock, it does not). The owner's thread never
// waits for a run, except in the destructor, by which time the run has been
// cancelled and every step gives up within a fraction of a second.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>

#include "engine/picture_probe.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"

namespace kelvane {

class ReplaceRun : public QObject {
    Q_OBJECT

public:
    // `probe` must outlive this object; it is used from the run's threads.
    explicit ReplaceRun(PictureProbe& probe, QObject* parent = nullptr);
    // Cancels a run still going and waits for the threads of every run.
    ~ReplaceRun() override;

    ReplaceRun(const ReplaceRun&) = delete;
    ReplaceRun& operator=(const ReplaceRun&) = delete;

    // Starts a run of `request`; false (and nothing starts) while one is
    // running. A run that cannot get a thread, or that throws, ends with the
    // outcome failed and its message.
    bool start(ReplaceRequest request);
    // From the owner's thread: the run in progress gives up as soon as it can
    // and emits nothing more. A new run may start at once.
    void cancel();
    // From start() until finished() has been emitted or the run was cancelled.
    bool running() const { return running_; }

signals:
    // Pane 1's text while the run lasts; never emitted once the run was cancelled.
    void progress(const QString& message);
    // The run has ended; never emitted for a cancelled run.
    void finished(const kelvane::ReplaceResult& result);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;  // set by the thread as its last act
    };

    // A progress message or a result, from a run's thread.
    struct Mail {
        std::shared_ptr<const std::atomic<bool>> cancel;  // the run's flag
        std::optional<QString> progress;
        std::optional<ReplaceResult> result;
    };

    // From a run's thread: leaves `mail` and knocks on the owner's thread.
    void post(Mail mail);
    // On the owner's thread: emits what the mail holds, in order; nothing of
    // a run cancelled since it was posted.
    Q_INVOKABLE void take_mail();
    void deliver(const std::shared_ptr<const std::atomic<bool>>& cancel, ReplaceResult result);
    // Joins the threads of runs that have ended, which takes no time.
    void reap_ended();

    PictureProbe& probe_;
    bool running_ = false;
    std::shared_ptr<std::atomic<bool>> cancel_;  // the current run's
    std::vector<Worker> workers_;                 // the current run's and cancelled ones still ending
    std::mutex mail_mutex_;
    std::deque<Mail> mail_;
};

}  // namespace kelvane
