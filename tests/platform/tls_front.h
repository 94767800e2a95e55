#pragma once
// An HTTPS front on 127.0.0.1 made of nghttpx (Debian package nghttp2-proxy),
// running from construction to destruction in front of a plain HTTP/1.1
// server on a local port: TLS 1.3, offering HTTP/2 and HTTP/1.1 by ALPN, or
// HTTP/1.1 alone.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

extern char** environ;

namespace kelvane::testing {

class TlsFront {
public:
    // The nghttpx program; empty when it is not installed.
    static std::string program() {
        for (const char* path : {"/usr/sbin/nghttpx", "/usr/bin/nghttpx", "/usr/local/bin/nghttpx"}) {
            if (::access(path, X_OK) == 0) return path;
        }
        return {};
    }

    // `certificate_file` and `key_file`: PEM files for 127.0.0.1.
    TlsFront(int backend_port, bool offers_http2, const std::string& certificate_file, const std::string& key_file) {
        const std::string nghttpx = program();
        if (nghttpx.empty()) return;
        // A free port, given up again for nghttpx to take.
        const int probe = open_loopback_listener(1, port_);
        if (probe < 0) return;
        ::close(probe);
        const std::vector<std::string> arguments = {
            nghttpx,
            "--conf=/dev/null",
            "--frontend=127.0.0.1," + std::to_string(port_),
            "--backend=127.0.0.1," + std::to_string(backend_port),
            "--workers=1",
            "--tls-min-proto-version=TLSv1.3",
            std::string("--npn-list=") + (offers_http2 ? "h2,http/1.1" : "http/1.1"),
            "--no-ocsp",
            "--no-via",
            "--errorlog-file=/dev/null",
            // Below the backend's own keep-alive limit.
            "--backend-keep-alive-timeout=500ms",
            key_file,
            certificate_file,
        };
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return;
        }
        // Ready once it accepts connections.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (accepts()) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    ~TlsFront() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }

private:
    bool accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    pid_t pid_ = -1;
    int port_ = -1;
    bool ready_ = false;
};

}  // namespace kelvane::testing
