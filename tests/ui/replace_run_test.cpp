// ReplaceRun: a run on its own thread that the window never waits for. Each
// test would hang, not merely run slow, if the window's thread waited for a
// run's thread: the run it would wait for is held until after the call.

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/fake_picture_probe.h"
#include "text/encoding.h"
#include "ui/replace_run.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

// Serves events until `done` holds; false if it still does not after a minute.
bool serve_until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60'000); }

ReplaceRequest smart_request(int pictures) {
    std::string code;
    std::string links;
    for (int n = 1; n <= pictures; ++n) {
        code += "<img src=\"p" + std::to_string(n) + ".jpg\">";
        links += "http://h/" + std::to_string(n) + ".jpg\r\n";
    }
    return {.code = Text(code), .links = Text(links), .picture_path = Text("/pics/p1.jpg"), .mode = Mode::smart};
}

// Downloads that end only when `release` is set, then fail; the first run's
// thread is held there for as long as a test wants.
class HeldDownloads : public FakePictureProbe {
public:
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines, const SizeRule& rule,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        ++started;
        while (!release.load()) std::this_thread::sleep_for(1ms);
        return FakePictureProbe::measure_links(lines, rule, progress, cancel);
    }
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
};

TEST(ReplaceRun, StartsAgainRightAfterACancelWithoutWaitingForTheCancelledRun) {
    HeldDownloads sizes;
    sizes.local = {{"/pics/p1.jpg", 100}};
    sizes.links = {{"http://h/1.jpg", 100}};
    auto run = std::make_unique<ReplaceRun>(sizes);
    std::vector<ReplaceResult> results;
    QObject::connect(run.get(), &ReplaceRun::finished, [&](const ReplaceResult& r) { results.push_back(r); });

    ASSERT_TRUE(run->start(smart_request(1)));
    ASSERT_TRUE(serve_until([&] { return sizes.started == 1; }));
    run->cancel();
    EXPECT_FALSE(run->running());
    // The cancelled run still sits in its downloads.
    ASSERT_TRUE(run->start(smart_request(1)));
    EXPECT_TRUE(run->running());
    sizes.release = true;
    ASSERT_TRUE(serve_until([&] { return !results.empty(); }));

    ASSERT_EQ(results.size(), 1u) << "the cancelled run emits nothing";
    EXPECT_EQ(results[0].outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(results[0].code, Text("<img src=\"http://h/1.jpg\">"));
    EXPECT_EQ(sizes.started, 2);
}

// Downloads that report their first link, then wait for the cancel.
class ReportingThenHeld : public FakePictureProbe {
public:
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines, const SizeRule&,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        progress(1, lines.size());
        reported = true;
        while (!cancel.load()) std::this_thread::sleep_for(1ms);
        return std::nullopt;
    }
    std::atomic<bool> reported{false};
};

// A progress message posted just before Esc arrives after it: the window
// would show "正在下载图片 1/2..." while nothing runs.
TEST(ReplaceRun, ProgressPostedBeforeACancelIsDroppedOnArrival) {
    ReportingThenHeld sizes;
    sizes.local = {{"/pics/p1.jpg", 100}, {"/pics/p2.jpg", 200}};
    ReplaceRun run(sizes);
    std::vector<QString> shown;
    QObject::connect(&run, &ReplaceRun::progress, [&](const QString& message) { shown.push_back(message); });

    ASSERT_TRUE(run.start(smart_request(2)));
    // No events are served meanwhile: the messages wait in the queue.
    while (!sizes.reported.load()) std::this_thread::sleep_for(1ms);
    run.cancel();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(shown, std::vector<QString>{});
}

// Decoding that takes a while per file, counting the files it was given.
class SlowDecoding : public FakePictureProbe {
public:
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines, const SizeRule&, const Progress&,
                                                          const std::atomic<bool>&) override {
        PicturePrint print;
        print.width = 10;
        print.height = 10;
        return std::vector<LinkMeasure>(lines.size(), LinkMeasure{.size = 5, .http_status = 200, .print = print});
    }
    std::optional<PicturePrint> local_print(const Text&) override {
        ++decoding;
        std::this_thread::sleep_for(50ms);
        return std::nullopt;
    }
    std::atomic<int> decoding{0};
};

TEST(ReplaceRun, DestroyedDuringPairingByContentStopsDecoding) {
    SlowDecoding sizes;
    for (int n = 1; n <= 200; ++n) sizes.local["/pics/p" + std::to_string(n) + ".jpg"] = 1000 + n;
    auto run = std::make_unique<ReplaceRun>(sizes);
    bool finished = false;
    QObject::connect(run.get(), &ReplaceRun::finished, [&] { finished = true; });

    ASSERT_TRUE(run->start(smart_request(200)));
    ASSERT_TRUE(serve_until([&] { return sizes.decoding > 0; }));
    const int before = sizes.decoding.load();
    run.reset();  // as when the window closes: cancels, then joins

    // Each decoding thread ends with the file it was on, or one it had just
    // taken: 200 files at 50 ms would hold the window's end for seconds.
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_LE(sizes.decoding.load(), before + 2 * threads);
    EXPECT_FALSE(finished);
}

class ThrowingSizes : public FakePictureProbe {
public:
    std::int64_t local_size(const Text&) override { throw std::runtime_error("disk on fire"); }
};

TEST(ReplaceRun, AnExceptionInsideTheRunEndsItAsFailedWithItsReason) {
    ThrowingSizes sizes;
    ReplaceRun run(sizes);
    std::optional<ReplaceResult> result;
    QObject::connect(&run, &ReplaceRun::finished, [&](const ReplaceResult& r) { result = r; });

    ASSERT_TRUE(run.start(smart_request(2)));
    ASSERT_TRUE(serve_until([&] { return result.has_value(); }));
    EXPECT_FALSE(run.running());
    EXPECT_EQ(result->outcome, ReplaceResult::Outcome::failed);
    EXPECT_EQ(result->clipboard, std::nullopt);
    EXPECT_EQ(text_to_utf8(result->message), "替换时出错（disk on fire），代码和剪贴板未改动...");
}

}  // namespace
}  // namespace kelvane::testing
