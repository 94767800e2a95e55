#include "text/char_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvane::char_scan {
namespace {

using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kEveryByte = 0x0101010101010101;
constexpr Word kHighBits = 0x8080808080808080;
constexpr Word kLowBits = 0x7F7F7F7F7F7F7F7F;

bool high_bit(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Eight bytes from `p`, the byte at `p` in the lowest eight bits.
Word load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// 0x80 in every byte of `word` that is zero, 0 in every other byte. Exact: the
// sum of two 7-bit values never carries into the next byte.
Word zero_bytes(Word word) { return ~(((word & kLowBits) + kLowBits) | word) & kHighBits; }

// Bit i set for byte i of a word whose bytes are each 0x80 or 0.
unsigned byte_bits(Word marks) { return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080) >> 56); }

template <bool Fold>
bool matches_at(const char* p, std::string_view what) {
    if constexpr (!Fold) {
        return std::memcmp(p, what.data(), what.size()) == 0;
    } else {
        for (std::size_t i = 0; i < what.size(); ++i) {
            if (fold_ascii(p[i]) != fold_ascii(what[i])) return false;
        }
        return true;
    }
}

// Whether `pos` is a boundary of the scan that stands on `boundary`, a
// boundary no later than `pos`. A byte right after an ASCII byte is always a
// boundary, and within a run of high bytes that begins on a boundary every
// other byte leads a character; so only the high bytes right before `pos`, back
// to the nearest ASCII byte or to `boundary`, decide.
bool is_boundary(const char* data, std::size_t boundary, std::size_t pos) {
    std::size_t run_end = pos;  // the high bytes before `pos` run from some r to here
    while (run_end - boundary >= kWordBytes) {
        const Word ascii = ~load(data + run_end - kWordBytes) & kHighBits;
        if (ascii != 0) {
            // The run begins right after the word's last ASCII byte.
            const std::size_t run_start = run_end - static_cast<std::size_t>(std::countl_zero(ascii)) / 8;
            return (pos - run_start) % 2 == 0;
        }
        run_end -= kWordBytes;
    }
    while (run_end > boundary && high_bit(data[run_end - 1])) --run_end;
    return (pos - run_end) % 2 == 0;
}

// The first and last byte of a searched text, each with the case bit set
// when folding: a candidate is an offset whose byte, and whose byte m - 1
// further on, equal these after the same treatment. That is a superset of the
// (folded) matches, each then checked in full.
struct Ends {
    unsigned char case_bit;
    unsigned char first;
    unsigned char last;
};

// Candidates among eight offsets, from plain integer operations.
class WordCandidates {
public:
    static constexpr std::size_t kBytes = kWordBytes;

    explicit WordCandidates(Ends ends)
        : case_bits_(kEveryByte * ends.case_bit), firsts_(kEveryByte * ends.first), lasts_(kEveryByte * ends.last) {}

    // Bit i set when offset i from `head` is a candidate; `tail` is head + m - 1.
    unsigned operator()(const char* head, const char* tail) const {
        return byte_bits(zero_bytes(((load(head) | case_bits_) ^ firsts_) | ((load(tail) | case_bits_) ^ lasts_)));
    }

private:
    Word case_bits_;
    Word firsts_;
    Word lasts_;
};

#if defined(__SSE2__)
// Candidates among 32 offsets, from SSE2 compares.
class VectorCandidates {
public:
    static constexpr std::size_t kBytes = 32;

    explicit VectorCandidates(Ends ends)
        : case_bits_(_mm_set1_epi8(static_cast<char>(ends.case_bit))),
          firsts_(_mm_set1_epi8(static_cast<char>(ends.first))),
          lasts_(_mm_set1_epi8(static_cast<char>(ends.last))) {}

    unsigned operator()(const char* head, const char* tail) const {
        return half(head, tail) | half(head + 16, tail + 16) << 16;
    }

private:
    unsigned half(const char* head, const char* tail) const {
        const __m128i h = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(head)), case_bits_);
        const __m128i t = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tail)), case_bits_);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(h, firsts_),
                                                                     _mm_cmpeq_epi8(t, lasts_))));
    }

    __m128i case_bits_;
    __m128i firsts_;
    __m128i lasts_;
};
#endif

template <bool Fold, typename Candidates>
std::size_t find_from(std::string_view bytes, std::size_t from, std::string_view what) {
    const char* data = bytes.data();
    const std::size_t m = what.size();
    const std::size_t last = bytes.size() - m;  // the last offset where `what` fits
    const Ends ends = {.case_bit = Fold ? 0x20 : 0,
                       .first = static_cast<unsigned char>(what.front() | (Fold ? 0x20 : 0)),
                       .last = static_cast<unsigned char>(what.back() | (Fold ? 0x20 : 0))};

    // A known boundary no later than the next candidate.
    std::size_t boundary = from;
    // Whether a candidate is a match on a boundary; moves `boundary` up to it.
    auto accept = [&](std::size_t at) {
        if (!matches_at<Fold>(data + at, what)) return false;
        if (is_boundary(data, boundary, at)) return true;
        boundary = at + 1;  // `at` holds a second byte, so the next byte leads
        return false;
    };

    std::size_t pos = from;
    const Candidates candidates(ends);
    for (; pos + Candidates::kBytes - 1 <= last; pos += Candidates::kBytes) {
        for (unsigned rest = candidates(data + pos, data + pos + m - 1); rest != 0; rest &= rest - 1) {
            const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(rest));
            if (accept(at)) return at;
        }
    }
    for (; pos <= last; ++pos) {
        if ((static_cast<unsigned char>(data[pos]) | ends.case_bit) == ends.first &&
            (static_cast<unsigned char>(data[pos + m - 1]) | ends.case_bit) == ends.last && accept(pos)) {
            return pos;
        }
    }
    return npos;
}

template <typename Candidates>
std::size_t find_with(std::string_view bytes, std::size_t from, std::string_view what, bool fold) {
    if (what.empty() || from >= bytes.size() || bytes.size() - from < what.size()) return npos;
    return fold ? find_from<true, Candidates>(bytes, from, what) : find_from<false, Candidates>(bytes, from, what);
}

}  // namespace

std::size_t find(std::string_view bytes, std::size_t from, std::string_view what, bool fold) {
#if defined(__SSE2__)
    return find_with<VectorCandidates>(bytes, from, what, fold);
#else
    return find_with<WordCandidates>(bytes, from, what, fold);
#endif
}

std::size_t find_by_words(std::string_view bytes, std::size_t from, std::string_view what, bool fold) {
    return find_with<WordCandidates>(bytes, from, what, fold);
}

std::optional<std::string_view> split_member(std::string_view bytes, std::string_view delimiter,
                                             std::size_t index) {
    if (bytes.empty()) return std::nullopt;
    if (delimiter.empty()) return index == 0 ? std::optional(bytes) : std::nullopt;
    std::size_t member_start = 0;
    for (std::size_t member = 0;; ++member) {
        // Empty members, such as the lines sequence mode has already used,
        // are told at a glance: the scan's first byte is always a boundary.
        const std::size_t found = bytes.substr(member_start).starts_with(delimiter)
                                      ? member_start
                                      : find(bytes, member_start, delimiter, false);
        if (found == npos) {
            // The rest after the last delimiter is a member only when not empty.
            if (member == index && member_start < bytes.size()) return bytes.substr(member_start);
            return std::nullopt;
        }
        if (member == index) return bytes.substr(member_start, found - member_start);
        member_start = found + delimiter.size();
    }
}

}  // namespace kelvane::char_scan
