#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away. Its name holds what users' folder names
// hold (Chinese, spaces, parentheses, #, %, &, '), so every file a test puts
// in it has such a path.

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvane::testing {

// The file system's path for a UTF-8 name: on Windows the UTF-16 name, never
// the ANSI code page's.
inline std::filesystem::path native_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
}

class ScratchFolder {
public:
    ScratchFolder() {
        static unsigned counter = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = "kelvane 新建文件夹 (2) #%&'-" + std::to_string(stamp) + "-" + std::to_string(++counter);
            const std::filesystem::path candidate = base / native_path(name);
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    // The folder, as a UTF-8 string with "/" separators.
    std::string utf8() const { return utf8_path(path_); }
    // `name` (UTF-8) inside the folder, as a UTF-8 string with "/" separators.
    std::string file(const std::string& name) const { return utf8_path(path_ / native_path(name)); }

private:
    std::filesystem::path path_;
};

}  // namespace kelvane::testing
