#pragma once
// Shared by the fuzz targets: splitting an input into control bytes and text
// fields, and a check that aborts (so libFuzzer keeps the input) on violation.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace kelvane::fuzz {

// An input is `control_size` control bytes (missing ones read as zero) followed
// by text fields separated by zero bytes. A Text never holds a zero byte, so a
// field loses nothing; fields past the last one present are empty.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size, std::size_t control_size)
        : control_(control_size, 0) {
        const std::size_t taken = size < control_size ? size : control_size;
        for (std::size_t i = 0; i < taken; ++i) control_[i] = data[i];
        std::string_view rest(reinterpret_cast<const char*>(data) + taken, size - taken);
        for (;;) {
            const std::size_t zero = rest.find('\0');
            fields_.push_back(rest.substr(0, zero));
            if (zero == std::string_view::npos) break;
            rest.remove_prefix(zero + 1);
        }
    }

    std::uint8_t control(std::size_t index) const { return control_[index]; }
    // Four control bytes from `index` on, little-endian.
    std::uint32_t control32(std::size_t index) const {
        return std::uint32_t{control_[index]} | std::uint32_t{control_[index + 1]} << 8 |
               std::uint32_t{control_[index + 2]} << 16 | std::uint32_t{control_[index + 3]} << 24;
    }
    std::string_view field(std::size_t index) const {
        return index < fields_.size() ? fields_[index] : std::string_view();
    }

private:
    std::vector<std::uint8_t> control_;
    std::vector<std::string_view> fields_;
};

}  // namespace kelvane::fuzz
