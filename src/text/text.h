#pragma once
// The text values every part of Kelvane works on.
//
// A Text is a byte string in GB18030, which holds GBK's bytes for every GBK
// character, so all byte rules of the text operations hold as for GBK; a
// character outside GBK keeps its own (four-byte) form instead of becoming "?".
// A Text never holds a zero byte. Positions into a Text are 1-based byte
// positions and lengths count bytes.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

class Text {
public:
    Text() = default;
    // From ASCII literals such as "img src=". Stops at the first zero byte.
    // Chinese literals are UTF-8 in the source: convert them with text_from_utf8.
    Text(const char* bytes) : Text(std::string_view(bytes ? bytes : "")) {}  // NOLINT: implicit by design
    // From raw GB18030 bytes. Stops at the first zero byte.
    explicit Text(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\0'))) {}
    // Takes over a built byte string without copying it. Stops at the first zero byte.
    explicit Text(std::string&& bytes) : bytes_(std::move(bytes)) {
        const std::size_t zero = bytes_.find('\0');
        if (zero != std::string::npos) bytes_.resize(zero);
    }

    const std::string& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    friend bool operator==(const Text&, const Text&) = default;

private:
    std::string bytes_;
};

// The members of a split, numbered from 1 in the operations' terms.
using TextArray = std::vector<Text>;

// A byte string of known length that may hold zero bytes: file contents,
// downloads, text turned into bytes.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string data) : data_(std::move(data)) {}

    const std::string& data() const { return data_; }
    std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
    bool empty() const { return data_.empty(); }
    void append(std::string_view piece) { data_.append(piece); }

    friend bool operator==(const Bytes&, const Bytes&) = default;

private:
    std::string data_;
};

// Readable forms for test failure messages: printable ASCII as is, every other
// byte as \xHH.
void PrintTo(const Text& text, std::ostream* out);
void PrintTo(const Bytes& bytes, std::ostream* out);

}  // namespace kelvane
