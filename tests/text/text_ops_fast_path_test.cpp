// The word-at-a-time scans of find_text, replace_text and split_text against a
// byte-at-a-time scan that follows the stepping rules literally, on random
// texts built to put matches on and off character boundaries, in and across
// eight-byte words, and at the very end of the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/char_scan.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

namespace reference {

bool high(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool matches_at(const std::string& s, std::size_t pos, const std::string& what, bool ignore_case) {
    for (std::size_t i = 0; i < what.size(); ++i) {
        if (ignore_case ? fold(s[pos + i]) != fold(what[i]) : s[pos + i] != what[i]) return false;
    }
    return true;
}

std::size_t from(std::optional<std::int32_t> start) {
    return start ? static_cast<std::size_t>(std::max<std::int64_t>(0, std::int64_t{*start} - 1)) : 0;
}

std::int32_t find_text(const Text& text, const Text& what, std::optional<std::int32_t> start, bool ignore_case) {
    const std::string& s = text.bytes();
    std::size_t pos = from(start);
    if (pos >= s.size()) return -1;
    if (what.empty()) return 1;
    for (; pos + what.bytes().size() <= s.size(); pos += high(s[pos]) ? 2 : 1) {
        if (matches_at(s, pos, what.bytes(), ignore_case)) return static_cast<std::int32_t>(pos + 1);
    }
    return -1;
}

Text replace_text(const Text& text, const Text& what, const std::optional<Text>& replacement,
                  std::optional<std::int32_t> start, std::optional<std::int32_t> count, bool case_sensitive) {
    const std::string& s = text.bytes();
    const std::string& w = what.bytes();
    std::size_t pos = from(start);
    if (s.empty() || w.empty() || pos >= s.size() || count == 0) return text;
    std::int64_t remaining = count ? *count : -1;  // below 0: never runs out
    std::string out = s.substr(0, pos);
    while (pos + w.size() <= s.size()) {
        if (matches_at(s, pos, w, !case_sensitive)) {
            if (replacement) out += replacement->bytes();
            pos += w.size();
            if (remaining > 0 && --remaining == 0) break;
        } else {
            out += s[pos];
            if (high(s[pos]) && pos + 1 < s.size()) out += s[++pos];
            ++pos;
        }
    }
    out += s.substr(pos);
    return Text(out);
}

TextArray split_text(const Text& text, const std::optional<Text>& delimiter, std::optional<std::int32_t> max_count) {
    const std::string& s = text.bytes();
    const std::string d = delimiter ? delimiter->bytes() : ",";
    const std::int64_t limit = max_count ? std::max(0, *max_count) : std::numeric_limits<std::int64_t>::max();
    TextArray members;
    if (s.empty() || limit == 0) return members;
    if (d.empty()) return {text};
    std::size_t member_start = 0;
    for (std::size_t pos = 0; pos + d.size() <= s.size();) {
        if (matches_at(s, pos, d, false)) {
            members.emplace_back(s.substr(member_start, pos - member_start));
            if (static_cast<std::int64_t>(members.size()) == limit) return members;
            pos = member_start = pos + d.size();
        } else {
            pos += high(s[pos]) ? 2 : 1;
        }
    }
    if (member_start < s.size()) members.emplace_back(s.substr(member_start));
    return members;
}

std::int32_t compare_text(const Text& a, const Text& b) {
    const std::string& x = a.bytes();
    const std::string& y = b.bytes();
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const auto cx = static_cast<unsigned char>(x[i]);
        const auto cy = static_cast<unsigned char>(y[i]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

}  // namespace reference

// Random texts over a small alphabet: letters in both cases, high bytes that
// lead characters (some with ASCII second bytes), CR, LF and commas, with the
// searched text and its first byte planted often, long ASCII runs now and then
// so that whole words are skipped, and sometimes a lone high byte at the end.
class TextMaker {
public:
    explicit TextMaker(std::uint32_t seed) : rng_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }

    std::string piece(int max_length) {
        static const char alphabet[] = {'a', 'A', 'b', 'B', 'x', 'X', '\r', '\n', ',',
                                        '\x80', '\x81', '\xA1', '\xB0', '\xFF'};
        std::string out;
        for (int n = below(max_length + 1); n > 0; --n) out += alphabet[below(sizeof alphabet)];
        return out;
    }

    // Flips the case of some letters, so that only a folded search finds it.
    std::string recased(std::string s) {
        for (char& c : s) {
            if (chance(50) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        }
        return s;
    }

    std::string text_with(const std::string& what, int max_parts) {
        std::string out;
        for (int n = below(max_parts + 1); n > 0; --n) {
            switch (below(6)) {
                case 0: out += recased(what); break;
                case 1: if (!what.empty()) out += what.front(); break;
                case 2: out += std::string(static_cast<std::size_t>(below(70)), chance(50) ? 'a' : 'b'); break;
                default: out += piece(4); break;
            }
        }
        if (chance(15)) out += static_cast<char>(0x80 + below(0x80));
        return out;
    }

private:
    std::mt19937 rng_;
};

std::string shown(const Text& text) { return ::testing::PrintToString(text); }

// Omitted, out-of-range and edge starts, and every start from 1 to past the end.
std::vector<std::optional<std::int32_t>> every_start(const Text& text) {
    std::vector<std::optional<std::int32_t>> starts = {std::nullopt, kMinInt, -1, 0, kMaxInt};
    for (std::int32_t s = 1; s <= text_length(text) + 2; ++s) starts.push_back(s);
    return starts;
}

// The same edges, with a few starts inside the text.
std::vector<std::optional<std::int32_t>> some_starts(const Text& text, TextMaker& maker) {
    const std::int32_t n = text_length(text);
    std::vector<std::optional<std::int32_t>> starts = {std::nullopt, kMinInt, 0, 1, 2, n, n + 1, kMaxInt};
    for (int i = 0; i < 4; ++i) starts.push_back(1 + maker.below(n + 1));
    return starts;
}

// find_text, and the scan under it with either candidate filter: the widest
// the machine has (which find_text uses) and integer words.
void expect_find_agrees(const Text& text, const Text& what, std::optional<std::int32_t> start, bool ignore_case) {
    const std::int32_t expected = reference::find_text(text, what, start, ignore_case);
    auto context = [&] {
        return shown(text) + " for " + shown(what) + " from " + (start ? std::to_string(*start) : "omitted") +
               (ignore_case ? " ignoring case" : "");
    };
    ASSERT_EQ(find_text(text, what, start, ignore_case ? Case::ignore : Case::exact), expected) << context();
    if (what.empty()) return;
    const std::size_t offset = expected == -1 ? char_scan::npos : static_cast<std::size_t>(expected - 1);
    const std::size_t from = reference::from(start);
    ASSERT_EQ(char_scan::find(text.bytes(), from, what.bytes(), ignore_case), offset) << context();
    ASSERT_EQ(char_scan::find_by_words(text.bytes(), from, what.bytes(), ignore_case), offset) << context();
}

TEST(TextOpsFastPath, FindTextAgreesWithByteScanFromEveryStart) {
    TextMaker maker(1);
    for (int round = 0; round < 3000; ++round) {
        const Text what(maker.chance(10) ? maker.piece(2) : maker.piece(12));
        const Text text(maker.text_with(what.bytes(), 12));
        for (const auto& start : every_start(text)) {
            for (bool ignore_case : {false, true}) {
                ASSERT_NO_FATAL_FAILURE(expect_find_agrees(text, what, start, ignore_case));
            }
        }
    }
}

TEST(TextOpsFastPath, ReplaceTextAgreesWithByteScan) {
    TextMaker maker(2);
    const std::optional<std::int32_t> counts[] = {std::nullopt, kMinInt, -1, 0, 1, 2, 3};
    for (int round = 0; round < 2000; ++round) {
        const Text what(maker.piece(6));
        const Text text(maker.text_with(what.bytes(), 12));
        std::optional<Text> replacement;
        if (!maker.chance(20)) replacement = Text(maker.chance(30) ? what.bytes() : maker.piece(5));
        for (const auto& start : some_starts(text, maker)) {
            for (const auto& count : counts) {
                for (bool case_sensitive : {false, true}) {
                    ASSERT_EQ(replace_text(text, what, replacement, start, count, case_sensitive ? Case::exact : Case::ignore),
                              reference::replace_text(text, what, replacement, start, count, case_sensitive))
                        << shown(text) << " " << shown(what) << " by "
                        << (replacement ? shown(*replacement) : "omitted") << " from " << start.value_or(-99)
                        << " count " << count.value_or(-99) << (case_sensitive ? " case sensitive" : "");
                }
            }
        }
    }
}

TEST(TextOpsFastPath, SplitTextAgreesWithByteScan) {
    TextMaker maker(3);
    const std::optional<std::int32_t> limits[] = {std::nullopt, -1, 0, 1, 2, 5};
    for (int round = 0; round < 3000; ++round) {
        const std::optional<Text> delimiters[] = {std::nullopt, Text("\r\n"), Text("\n"), Text(""),
                                                  Text(maker.piece(3))};
        const std::optional<Text>& delimiter = delimiters[maker.below(std::size(delimiters))];
        const Text text(maker.text_with(delimiter ? delimiter->bytes() : ",", 14));
        for (const auto& limit : limits) {
            ASSERT_EQ(split_text(text, delimiter, limit), reference::split_text(text, delimiter, limit))
                << shown(text) << " at " << (delimiter ? shown(*delimiter) : "omitted") << " max "
                << limit.value_or(-99);
        }
    }
}

TEST(TextOpsFastPath, CompareTextAgreesWithByteScan) {
    TextMaker maker(4);
    for (int round = 0; round < 3000; ++round) {
        const Text a(maker.text_with("ab", 6));
        // Often a prefix of `a` or `a` with one more piece, so that lengths decide.
        Text b(maker.piece(20));
        if (maker.chance(30)) b = Text(a.bytes().substr(0, static_cast<std::size_t>(maker.below(text_length(a) + 1))));
        if (maker.chance(30)) b = Text(a.bytes() + maker.piece(2));
        ASSERT_EQ(compare_text(a, b), reference::compare_text(a, b)) << shown(a) << " vs " << shown(b);
        ASSERT_EQ(compare_text(b, a), reference::compare_text(b, a)) << shown(b) << " vs " << shown(a);
    }
}

// Sequence mode takes one line of the link list per pass without splitting the
// whole list; that line must be the same member split_text gives.
TEST(SplitMember, IsTheSameMemberAsSplitText) {
    TextMaker maker(5);
    const char* const line_pieces[] = {"http://h/a.jpg", "HTTP://H/B.JPG", "\xB0\xA1", "\x81\r", "\r", "\n",
                                       "\x80",          "x",              " "};
    for (int round = 0; round < 3000; ++round) {
        const Text delimiters[] = {"\r\n", "\r\n", ",", "", Text(maker.piece(2))};
        const Text& delimiter = delimiters[maker.below(std::size(delimiters))];
        std::string list;
        for (int line = maker.below(8); line > 0; --line) {
            for (int n = maker.below(3); n > 0; --n) list += line_pieces[maker.below(std::size(line_pieces))];
            list += delimiter.bytes();
        }
        if (maker.chance(50)) list += maker.piece(4);  // no delimiter after the last line
        const Text text(list);
        const TextArray members = split_text(text, delimiter, std::nullopt);
        for (std::size_t index = 0; index <= members.size() + 2; ++index) {
            const std::optional<std::string_view> member =
                char_scan::split_member(text.bytes(), delimiter.bytes(), index);
            SCOPED_TRACE(shown(text) + " at " + shown(delimiter) + " member " + std::to_string(index));
            if (index < members.size()) {
                ASSERT_TRUE(member.has_value());
                ASSERT_EQ(Text(*member), members[index]);
            } else {
                ASSERT_FALSE(member.has_value());
            }
        }
    }
}

// A match sits at every offset of a 32-byte block, after ASCII runs and after
// double-byte characters of either parity, so the block loops and the
// byte-by-byte tail all meet it, on and off character boundaries.
TEST(TextOpsFastPath, MatchesAtEveryWordOffsetAfterEveryPrefix) {
    const std::string prefixes[] = {"", "\xB0", "\xB0\xA1", "\x81" "a", "\xB0\xB0\xB0", "\x80\x80\x80\x80"};
    const std::string whats[] = {"page", "\xA1" "a", "a"};
    for (const std::string& prefix : prefixes) {
        for (const std::string& what : whats) {
            for (std::size_t filler = 0; filler < 70; ++filler) {
                for (std::size_t after = 0; after < 10; ++after) {
                    const Text text(prefix + std::string(filler, 'q') + "\xB0" + what + std::string(after, 'Q') +
                                    what + std::string(after, 'z'));
                    for (bool ignore_case : {false, true}) {
                        ASSERT_NO_FATAL_FAILURE(expect_find_agrees(text, Text(what), 1, ignore_case));
                        ASSERT_EQ(replace_text(text, Text(what), Text("-"), 1, std::nullopt, ignore_case ? Case::ignore : Case::exact),
                                  reference::replace_text(text, Text(what), Text("-"), 1, std::nullopt,
                                                          !ignore_case))
                            << shown(text) << " for " << shown(Text(what));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
