#pragma once
// Helpers shared by the download tests: short limits, picture-like bodies,
// byte comparisons that stay readable, and the environment the loopback
// servers need.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/link_measure.h"
#include "platform/concurrent_downloads.h"
#include "platform/http_get.h"
#include "platform/scoped_env.h"
#include "platform/local_http_server.h"
#include "text/text.h"

namespace kelvane::testing {

// Short limits so that failing and stalled transfers end within a second or two.
inline HttpOptions fast_options() {
    HttpOptions options;
    options.connect_timeout = std::chrono::seconds(2);
    options.low_speed_time = std::chrono::seconds(1);
    return options;
}

// Long limits for transfers that are slow only because the machine is busy
// (many streams, large bodies): a one-second low-speed window can end them.
inline HttpOptions patient_options(HttpOptions options = {}) {
    options.connect_timeout = std::chrono::seconds(30);
    options.low_speed_time = std::chrono::seconds(30);
    return options;
}

// One link measured by the download loop alone, as a run measures each of
// its links; `other` when the loop gives nothing.
inline LinkMeasure measure_one(const Text& link, const HttpOptions& options = fast_options(),
                               const LengthSuffices& length_suffices = {}) {
    const std::optional<std::vector<LinkMeasure>> measures =
        measure_links_concurrently(TextArray{link}, options, 1, length_suffices);
    if (!measures || measures->size() != 1) return {.failure = DownloadFailure::other};
    return measures->front();
}

// Waits until `done` holds, looking every few milliseconds, for at most
// `ceiling`; true once it holds. For conditions no event announces.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds ceiling = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + ceiling;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Picture-like content: every byte value, zeros included, in no short cycle.
inline std::string sample_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// Compares without printing megabytes on failure.
inline ::testing::AssertionResult same_bytes(const Bytes& actual, const std::string& expected) {
    if (actual.data() == expected) return ::testing::AssertionSuccess();
    std::size_t first_difference = 0;
    while (first_difference < actual.data().size() && first_difference < expected.size() &&
           actual.data()[first_difference] == expected[first_difference]) {
        ++first_difference;
    }
    return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                         << ", first difference at byte " << first_difference;
}

// A port on 127.0.0.1 that nothing listens on.
inline int closed_port() {
    RawHttpServer probe([](RawConnection&) {});
    return probe.port();
}

// Loopback test servers must never be reached through a proxy of the environment.
inline void bypass_proxy_for_loopback() {
    ::setenv("no_proxy", kLoopback, 1);
    ::setenv("NO_PROXY", kLoopback, 1);
}

}  // namespace kelvane::testing
