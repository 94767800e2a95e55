#pragma once
// Regular-expression matching over a Text, with ECMAScript syntax.
//
// The subject is searched as wide characters with one NUL character appended,
// so a pattern may consume the subject's end as a character: "\d{2,3}\.\D{3,3}"
// matches "01.jp" plus that NUL in "pic_01.jp". Texts handed back stop before
// the NUL. Matches are counted from 1, groups from 1, and byte positions are
// 0-based offsets into the subject.
//
// No operation fails loudly: an invalid pattern makes create return false and
// every reader give the empty text or 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/text.h"

namespace kelvane {

class PatternMatcher {
public:
    // Compiles `pattern` and collects its matches in `subject`, replacing any
    // earlier state. With `expand_quotes` every "#引号" in the pattern stands for
    // a double quote. `global` false keeps at most the first match. True when
    // the pattern compiled and the search ran, also when nothing matched.
    bool create(const Text& pattern, const Text& subject, bool case_sensitive = false,
                bool multiline = true, bool global = true, bool expand_quotes = false);

    // The pattern of the last create after quote expansion (also when it did
    // not compile); empty before the first create.
    Text pattern() const;

    // The subject with the matches replaced by `replacement`, in which $1..$99,
    // $&, $`, $' and $$ have their ECMAScript meaning; only the first match
    // when create was not global. Empty when create returned false or was
    // never called.
    Text replace(const Text& replacement) const;

    // Number of matches; 0 after a failed create.
    std::int32_t match_count() const;

    // Text of match `index` (1-based); empty when there is no such match.
    // `position`, when given, receives the match's 0-based byte offset in the
    // subject. For a missing match it receives 0, or -2 for an empty subject.
    Text match_text(std::int32_t index, std::int32_t* position = nullptr) const;

    // Text of group `group_index` (1-based) of match `match_index` (1-based).
    // A missing match or group, or a group that took no part in the match,
    // gives the empty text and `position` as for a missing match.
    Text submatch_text(std::int32_t match_index, std::int32_t group_index,
                       std::int32_t* position = nullptr) const;

    // Number of capture groups in the first match; 0 when nothing matched.
    std::int32_t submatch_count() const;

private:
    // A stretch of the wide subject, in wide characters.
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
        bool matched = false;
    };
    // groups[0] is the whole match, groups[i] capture group i.
    struct Match {
        std::vector<Span> groups;
    };

    const Span* find_span(std::int32_t match_index, std::int32_t group_index) const;
    Text span_text(const Span& span) const;
    std::int32_t span_position(const Span& span, const Text& text, std::size_t search_from) const;
    std::int32_t missing_position() const;

    bool collected_ = false;  // the last create compiled the pattern and searched
    Text pattern_;
    bool case_sensitive_ = false;
    bool multiline_ = true;
    bool global_ = true;
    Text subject_;
    std::wstring wide_subject_;  // the subject and its NUL
    std::vector<Match> matches_;
};

}  // namespace kelvane
