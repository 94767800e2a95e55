#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

// Owns a POSIX descriptor and closes it when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // True when the descriptor closed cleanly (a late write error shows here).
    bool close_now() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

int open_retrying(const std::string& name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

Bytes read_file(const Text& path) {
    if (path.empty()) return Bytes();
    FileDescriptor file(open_retrying(text_to_utf8(path), O_RDONLY));
    if (!file.valid()) return Bytes();

    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || status.st_size <= 0) return Bytes();

    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Bytes();
        }
        if (got == 0) break;  // the file shrank since fstat: keep what came
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return Bytes(std::move(content));
}

bool write_file(const Text& path, const Bytes& data) {
    if (path.empty()) return false;
    FileDescriptor file(open_retrying(text_to_utf8(path), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!file.valid()) return false;

    const std::string& bytes = data.data();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    return file.close_now();
}

Text run_directory() {
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return Text();
    // Everything before the last separator: "/opt/kelvane/kelvane" gives "/opt/kelvane",
    // an executable in the root folder gives the empty text.
    const std::size_t last = executable.rfind('/');
    if (last == std::string::npos) return Text();
    return text_from_utf8(std::string_view(executable).substr(0, last));
}

Text user_cache_directory() {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home != nullptr && cache_home[0] == '/') {
        return text_from_utf8(std::string(cache_home) + "/kelvane");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return text_from_utf8(std::string(home) + "/.cache/kelvane");
    return Text();
}

bool make_directories(const Text& path) {
    if (path.empty()) return false;
    const std::filesystem::path folder(text_to_utf8(path));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

}  // namespace kelvane
