// Times smart mode's downloads from an HTTPS picture host 40 ms away: links
// whose sizes all pair with local pictures, measured by Kelvane and by the
// curl program on the same links in the same run, median of 5, with the
// requests Kelvane's run made. curl asks for the heads (-Z -I), or for the
// first byte of each (-Z -r 0-0) from a host that refuses HEAD.
//
// The host: nghttpx (Debian package nghttp2-proxy; TLS 1.3, ALPN h2 and
// http/1.1, or a second instance with http/1.1 alone) in front of a local
// keep-alive HTTP/1.1 server that answers HEAD, or one that refuses it and
// serves ranges, reached through a relay that delays every
// chunk by half the round trip each way and holds a client's first bytes
// for one round trip after the accept, as a TCP handshake would. The
// certificate authority is given alone, and appended to a copy of the
// system's bundle so that parsing the bundle costs what it costs users.
// Also prints how soon a cancelled run returns.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/picture_server.h"
#include "../tests/platform/tcp_relay.h"
#include "../tests/platform/test_certificate.h"
#include "../tests/platform/tls_front.h"
#include "engine/size_rule.h"
#include "platform/concurrent_downloads.h"
#include "platform/system_picture_probe.h"
#include "smart_input.h"

extern char** environ;

namespace {

using namespace kelvane;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRoundTrip = 40ms;
constexpr int kRounds = 5;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a program with its output dropped; its exit status, -1 when it did not run.
int run_quietly(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Host {
    const char* name;
    bool http2;
    const testing::TcpRelay* relay;
    const testing::PictureServer* backend;
    bool refuses_head;
};

struct Figures {
    double kelvane = 0;
    double curl = 0;
    std::size_t requests = 0;  // the most of one Kelvane run
};

// Kelvane's downloads and curl's for the first `count` pictures on `host`,
// with `ca_file`: median milliseconds of each; nothing when a run went wrong.
std::optional<Figures> time_both(const bench::SmartInput& input, int count, const Host& host,
                                 const std::string& ca_file) {
    TextArray links;
    std::vector<std::int64_t> sizes;
    std::vector<std::string> curl_command = {"curl", "-s", "-Z", "--cacert", ca_file, "--parallel-max",
                                             host.http2 ? "100" : "16", host.http2 ? "--http2" : "--http1.1"};
    if (host.refuses_head) {
        curl_command.insert(curl_command.end(), {"-r", "0-0"});
    } else {
        curl_command.push_back("-I");
    }
    for (int n = 1; n <= count; ++n) {
        const std::string url =
            "https://127.0.0.1:" + std::to_string(host.relay->port()) + "/p" + std::to_string(n) + ".jpg";
        links.push_back(Text(url));
        curl_command.push_back(url);
        sizes.push_back(static_cast<std::int64_t>(input.pictures[static_cast<std::size_t>(n - 1)].size()));
    }
    const SizeRule rule(sizes);
    HttpOptions options;
    options.ca_bundle = ca_file;
    SystemPictureProbe measured(options);
    const std::atomic<bool> never{false};
    std::vector<double> kelvane;
    std::vector<double> curl;
    std::size_t requests = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::size_t requests_before = host.backend->targets().size();
        const Clock::time_point start = Clock::now();
        const auto measures = measured.measure_links(links, rule, {}, never);
        kelvane.push_back(millis_since(start));
        requests = std::max(requests, host.backend->targets().size() - requests_before);
        if (!measures) return std::nullopt;
        for (std::size_t i = 0; i < measures->size(); ++i) {
            if ((*measures)[i].size != sizes[i]) {
                std::fprintf(stderr, "%s: link %zu measured %lld bytes (failure %d), not %lld\n", host.name, i + 1,
                             static_cast<long long>((*measures)[i].size), static_cast<int>((*measures)[i].failure),
                             static_cast<long long>(sizes[i]));
                return std::nullopt;
            }
        }
        const Clock::time_point curl_start = Clock::now();
        if (run_quietly(curl_command) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return std::nullopt;
        }
        curl.push_back(millis_since(curl_start));
    }
    return Figures{bench::median(kelvane), bench::median(curl), requests};
}

// Milliseconds from a cancel (the flag set and the loop woken, as the
// window's cancel does) to the return of a run whose answers are held for
// ever, median of 5.
std::optional<double> cancel_latency(const std::string& certificate_file, const std::string& key_file,
                                     const std::string& ca_file) {
    testing::PictureServer held([](std::string_view) { return std::string("late"); }, 60s, 0,
                                testing::PictureServerStyle{.keep_alive = true, .refuses_head_under = {}});
    testing::TlsFront front(held.port(), true, certificate_file, key_file);
    if (!front.ready()) return std::nullopt;
    TextArray links;
    for (int n = 1; n <= 40; ++n) {
        links.push_back(Text("https://127.0.0.1:" + std::to_string(front.port()) + "/p" + std::to_string(n) + ".jpg"));
    }
    HttpOptions options;
    options.ca_bundle = ca_file;
    SystemPictureProbe measured(options);
    std::vector<double> latencies;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> cancel{false};
        const std::size_t asked_before = held.targets().size();
        Clock::time_point cancelled_at;
        std::thread canceller([&] {
            const Clock::time_point deadline = Clock::now() + 10s;
            while (held.targets().size() == asked_before && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);
            cancelled_at = Clock::now();
            cancel = true;
            measured.wake(cancel);
        });
        const auto measures = measured.measure_links(links, SizeRule({1}), {}, cancel);
        const Clock::time_point returned_at = Clock::now();
        canceller.join();
        if (measures) return std::nullopt;
        latencies.push_back(std::chrono::duration<double, std::milli>(returned_at - cancelled_at).count());
    }
    return bench::median(latencies);
}

}  // namespace

int main() {
    const DownloadsSetUp downloads;
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    if (testing::TlsFront::program().empty()) {
        std::fprintf(stderr, "nghttpx is missing: install the Debian package nghttp2-proxy\n");
        return 1;
    }
    std::mt19937 random(20261212);
    const bench::SmartInput input(200, 20'000, 280'000, random);
    if (!input.ready()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const std::optional<testing::TestCertificate> certificate = testing::make_self_signed_certificate();
    if (!certificate) {
        std::fprintf(stderr, "no certificate\n");
        return 1;
    }
    const std::filesystem::path folder = input.folder;
    const std::string certificate_file = (folder / "certificate.pem").string();
    const std::string key_file = (folder / "key.pem").string();
    const std::string bundle_file = (folder / "bundle.pem").string();
    std::ofstream(certificate_file) << certificate->pem();
    std::ofstream(key_file) << certificate->key_pem();
    {
        std::ifstream system(kSystemBundle);
        std::stringstream bundle;
        bundle << system.rdbuf() << "\n" << certificate->pem();
        std::ofstream(bundle_file) << bundle.str();
    }

    testing::PictureServer backend(input.bodies(), 0ms, 0, testing::PictureServerStyle{.keep_alive = true,
                                                                                        .refuses_head_under = {}});
    testing::PictureServer refusing(input.bodies(), 0ms, 0,
                                    testing::PictureServerStyle{
                                        .keep_alive = true, .refuses_head_under = "/", .honours_ranges = true});
    testing::TlsFront http2(backend.port(), true, certificate_file, key_file);
    testing::TlsFront http1(backend.port(), false, certificate_file, key_file);
    testing::TlsFront refusing_http2(refusing.port(), true, certificate_file, key_file);
    testing::TlsFront refusing_http1(refusing.port(), false, certificate_file, key_file);
    if (backend.port() <= 0 || refusing.port() <= 0 || !http2.ready() || !http1.ready() || !refusing_http2.ready() ||
        !refusing_http1.ready()) {
        std::fprintf(stderr, "the picture host did not start\n");
        return 1;
    }
    const auto round_trip = std::chrono::duration_cast<std::chrono::microseconds>(kRoundTrip);
    const testing::TcpRelay http2_path(http2.port(), round_trip);
    const testing::TcpRelay http1_path(http1.port(), round_trip);
    const testing::TcpRelay refusing_http2_path(refusing_http2.port(), round_trip);
    const testing::TcpRelay refusing_http1_path(refusing_http1.port(), round_trip);
    const double rtt = std::chrono::duration<double, std::milli>(kRoundTrip).count();

    std::printf("smart mode's downloads, every size pairing, HTTPS host %.0f ms away, median of %d runs; "
                "curl: -Z -I (-r 0-0 where HEAD is refused) --http2 --parallel-max 100 / --http1.1 "
                "--parallel-max 16\n",
                rtt, kRounds);
    std::printf("%-26s %-12s %5s %10s %8s %8s %10s %8s %8s\n", "host", "CA file", "links", "Kelvane", "RTT",
                "requests", "curl", "RTT", "ratio");
    const Host hosts[] = {
        {"HTTP/2 + HTTP/1.1", true, &http2_path, &backend, false},
        {"HTTP/1.1 only", false, &http1_path, &backend, false},
        {"HTTP/2, HEAD refused", true, &refusing_http2_path, &refusing, true},
        {"HTTP/1.1, HEAD refused", false, &refusing_http1_path, &refusing, true},
    };
    for (const Host& host : hosts) {
        for (const int count : {40, 200}) {
            for (const auto& [ca_name, ca_file] :
                 {std::pair("one cert", certificate_file), std::pair("system+1", bundle_file)}) {
                const std::optional<Figures> figures = time_both(input, count, host, ca_file);
                if (!figures) return 1;
                std::printf("%-26s %-12s %5d %8.0f ms %8.1f %8zu %8.0f ms %8.1f %8.2f\n", host.name, ca_name, count,
                            figures->kelvane, figures->kelvane / rtt, figures->requests, figures->curl,
                            figures->curl / rtt, figures->kelvane / figures->curl);
                std::fflush(stdout);
            }
        }
    }
    const std::optional<double> cancel = cancel_latency(certificate_file, key_file, certificate_file);
    if (!cancel) {
        std::fprintf(stderr, "the cancelled run did not end as cancelled\n");
        return 1;
    }
    std::printf("cancel: a run with 40 answers held returns %.1f ms after the cancel\n", *cancel);
    return 0;
}
