// A C locale that writes numbers with a decimal comma, as Qt sets the
// process's from the environment, for tests showing that a text does not
// follow it.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvane::testing {

#ifndef _WIN32
namespace decimal_comma_detail {

// de_DE.UTF-8 compiled once per test program into a folder of its own, for
// machines that have the locale sources (Debian's locales) but not the locale.
class CompiledLocale {
public:
    CompiledLocale() {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::string folder = (base / "kelvane-locale-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) return;
        folder_ = folder;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        compiled_ = std::system(command.c_str()) == 0;
    }
    ~CompiledLocale() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    CompiledLocale(const CompiledLocale&) = delete;
    CompiledLocale& operator=(const CompiledLocale&) = delete;

    // LOCPATH is read by each setlocale call.
    bool select() const {
        if (!compiled_) return false;
        setenv("LOCPATH", folder_.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return true;
        unsetenv("LOCPATH");
        return false;
    }

private:
    std::string folder_;
    bool compiled_ = false;
};

inline const CompiledLocale& compiled_locale() {
    static const CompiledLocale locale;
    return locale;
}

}  // namespace decimal_comma_detail
#endif

// Switches the C locale for its lifetime; active() is false when no locale
// with a decimal comma could be had (the test then skips).
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        saved_ = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de-DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                active_ = true;
                return;
            }
        }
#ifndef _WIN32
        active_ = decimal_comma_detail::compiled_locale().select();
        set_locpath_ = active_;
#endif
    }
    ~DecimalCommaLocale() {
#ifndef _WIN32
        if (set_locpath_) unsetenv("LOCPATH");
#endif
        std::setlocale(LC_ALL, saved_.c_str());
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
    bool set_locpath_ = false;
};

}  // namespace kelvane::testing
