#include "text/encoding.h"

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace kelvane {
namespace {

// A wchar_t is a UTF-32 character on Linux and a UTF-16 unit on Windows.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == sizeof(UChar);
static_assert(kWideIsUtf16 || sizeof(wchar_t) == sizeof(UChar32));
static_assert(sizeof(char16_t) == sizeof(UChar));

constexpr UChar32 kReplacement = 0xFFFD;

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// GB18030 converters, each lent to one conversion at a time: a converter keeps
// state and must not be shared between threads. Not thread_local: MinGW's
// runtime can run a thread_local destructor on another thread's object when
// several threads end together, and close a converter twice.
class Gb18030Pool {
public:
    ConverterPtr take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                ConverterPtr converter = std::move(idle_.back());
                idle_.pop_back();
                return converter;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr opened(ucnv_open("GB18030", &status));
        // Unpaired surrogates become U+FFFD's form rather than the control byte 0x1A,
        // as in the UTF-8 and wide conversions.
        const UChar replacement[] = {static_cast<UChar>(kReplacement)};
        if (U_SUCCESS(status)) ucnv_setSubstString(opened.get(), replacement, 1, &status);
        if (U_FAILURE(status)) opened.reset();
        return opened;
    }

    void give_back(ConverterPtr converter) {
        if (!converter) return;
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(converter));
    }

private:
    std::mutex mutex_;
    std::vector<ConverterPtr> idle_;
};

Gb18030Pool& gb18030_pool() {
    static Gb18030Pool pool;
    return pool;
}

// A GB18030 converter for the duration of one conversion; null when ICU cannot open it.
class Gb18030 {
public:
    Gb18030() : converter_(gb18030_pool().take()) {}
    ~Gb18030() { gb18030_pool().give_back(std::move(converter_)); }
    Gb18030(const Gb18030&) = delete;
    Gb18030& operator=(const Gb18030&) = delete;
    UConverter* get() const { return converter_.get(); }

private:
    ConverterPtr converter_;
};

std::u16string_view up_to_nul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// Runs an ICU "preflight" style conversion: first into a guess of the size,
// again into the exact size when the guess was too small.
template <typename String, typename Convert>
String convert(std::size_t guess, Convert&& run) {
    String out(guess, typename String::value_type{});
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = run(out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), typename String::value_type{});
        status = U_ZERO_ERROR;
        length = run(out.data(), static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status) || length < 0) return String();
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

std::u16string text_to_utf16(const Text& text) {
    const Gb18030 lease;
    UConverter* converter = lease.get();
    const std::string& bytes = text.bytes();
    if (converter == nullptr || bytes.empty()) return {};
    // Every GB18030 sequence gives at most as many UTF-16 units as it has bytes.
    return convert<std::u16string>(bytes.size() + 1, [&](char16_t* dest, int32_t capacity,
                                                         UErrorCode* status) {
        ucnv_resetToUnicode(converter);
        return ucnv_toUChars(converter, reinterpret_cast<UChar*>(dest), capacity, bytes.data(),
                             static_cast<int32_t>(bytes.size()), status);
    });
}

Text text_from_utf16(std::u16string_view utf16) {
    const Gb18030 lease;
    UConverter* converter = lease.get();
    utf16 = up_to_nul(utf16);
    if (converter == nullptr || utf16.empty()) return Text();
    std::string bytes = convert<std::string>(utf16.size() * 4 + 1, [&](char* dest, int32_t capacity,
                                                                       UErrorCode* status) {
        ucnv_resetFromUnicode(converter);
        return ucnv_fromUChars(converter, dest, capacity,
                               reinterpret_cast<const UChar*>(utf16.data()),
                               static_cast<int32_t>(utf16.size()), status);
    });
    return Text(bytes);
}

std::string text_to_utf8(const Text& text) {
    std::u16string utf16 = text_to_utf16(text);
    if (utf16.empty()) return {};
    return convert<std::string>(utf16.size() * 3 + 1, [&](char* dest, int32_t capacity,
                                                          UErrorCode* status) {
        int32_t length = 0;
        u_strToUTF8WithSub(dest, capacity, &length, reinterpret_cast<const UChar*>(utf16.data()),
                                  static_cast<int32_t>(utf16.size()), kReplacement, nullptr, status);
        return length;
    });
}

Text text_from_utf8(std::string_view utf8) {
    utf8 = utf8.substr(0, utf8.find('\0'));
    if (utf8.empty()) return Text();
    std::u16string utf16 = convert<std::u16string>(utf8.size() + 1, [&](char16_t* dest, int32_t capacity,
                                                                       UErrorCode* status) {
        int32_t length = 0;
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(dest), capacity, &length, utf8.data(),
                                    static_cast<int32_t>(utf8.size()), kReplacement, nullptr, status);
        return length;
    });
    return text_from_utf16(utf16);
}

std::wstring text_to_wide(const Text& text) {
    std::u16string utf16 = text_to_utf16(text);
    if (utf16.empty()) return {};
    if constexpr (kWideIsUtf16) return std::wstring(utf16.begin(), utf16.end());
    return convert<std::wstring>(utf16.size() + 1, [&](wchar_t* dest, int32_t capacity,
                                                       UErrorCode* status) {
        int32_t length = 0;
        u_strToUTF32WithSub(reinterpret_cast<UChar32*>(dest), capacity, &length,
                                   reinterpret_cast<const UChar*>(utf16.data()),
                                   static_cast<int32_t>(utf16.size()), kReplacement, nullptr, status);
        return length;
    });
}

Text text_from_wide(std::wstring_view wide) {
    wide = wide.substr(0, wide.find(L'\0'));
    if (wide.empty()) return Text();
    if constexpr (kWideIsUtf16) return text_from_utf16(std::u16string(wide.begin(), wide.end()));
    std::u16string utf16 = convert<std::u16string>(wide.size() * 2 + 1, [&](char16_t* dest, int32_t capacity,
                                                                            UErrorCode* status) {
        int32_t length = 0;
        u_strFromUTF32WithSub(reinterpret_cast<UChar*>(dest), capacity, &length,
                                     reinterpret_cast<const UChar32*>(wide.data()),
                                     static_cast<int32_t>(wide.size()), kReplacement, nullptr, status);
        return length;
    });
    return text_from_utf16(utf16);
}

Text text_from_code_point(char32_t c) {
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    std::u16string utf16;
    if (c < 0x10000) {
        utf16 += static_cast<char16_t>(c);
    } else {
        utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return text_from_utf16(utf16);
}

namespace {

std::unique_ptr<UConverter, ConverterCloser> open_converter(std::string_view charset) {
    // ucnv_open takes "" as the platform's default charset: not a name.
    if (charset.empty()) return nullptr;
    const std::string name(charset.substr(0, charset.find('\0')));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) converter.reset();
    return converter;
}

}  // namespace

std::optional<Text> text_from_charset(std::string_view bytes, std::string_view charset) {
    std::unique_ptr<UConverter, ConverterCloser> converter = open_converter(charset);
    if (!converter || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    if (bytes.empty()) return Text();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::u16string utf16(bytes.size() + 1, u'\0');
    int32_t length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter.get());
        length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(utf16.data()),
                               static_cast<int32_t>(utf16.size()), bytes.data(), static_cast<int32_t>(bytes.size()),
                               &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        utf16.assign(static_cast<std::size_t>(length) + 1, u'\0');
    }
    if (U_FAILURE(status) || length < 0) return std::nullopt;
    utf16.resize(static_cast<std::size_t>(length));
    if (utf16.find(u'\0') != std::u16string::npos) return std::nullopt;
    return text_from_utf16(utf16);
}

bool charset_known(std::string_view charset) { return open_converter(charset) != nullptr; }

}  // namespace kelvane
