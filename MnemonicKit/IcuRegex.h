#pragma once
// A compiled ICU regular expression for the guide parser.
//
// Patterns are compiled once, case-insensitively and with no other option, and searched over
// UTF-16 text without copying it, so every offset is a UTF-16 offset into the caller's text. A
// pattern that does not compile finds nothing. Replacements are literal: no "$" or "\" in a
// replacement text is interpreted.
//
// Patterns write a repeated single character as a one-element set ("[\s]*", "[ ]*", "[\d]+",
// "\n[\n]+" for "\n{2,}"): the same matches, but ICU then repeats it without keeping a backtracking
// frame per character, so a long run of spaces or digits cannot exhaust the matcher's stack.
// "Any character" is written "(?s:.)", never "[\s\S]": a case-insensitive set of every character
// takes ICU about 10 ms to compile (it closes each character over its case variants), which the
// first guide opened in a session would wait for.
//
// Every search runs under a step budget that grows with the length of the text. Ordinary HTML
// uses a small fraction of it; an input built to make the engine backtrack (thousands of "<h3"
// openings sharing one closing tag, say) runs out of budget instead of freezing the window, and
// the search then counts as having found nothing more.
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace MnemonicKit::detail {

struct RegexMatch {
    qsizetype start = -1;
    qsizetype end = -1;
    // Start and end of each group, group 0 being the whole match; -1 for a group that took
    // no part in the match.
    QList<std::pair<qsizetype, qsizetype>> groups;

    qsizetype length() const { return end - start; }
    bool hasGroup(int group) const;
    // The text of a group within the text that was searched; empty when the group is absent.
    QStringView captured(QStringView text, int group = 0) const;
};

class IcuRegex {
public:
    enum Option {
        NoOption = 0,
        // Every match of the pattern ends with ">", and the pattern looks at nothing beyond the
        // end of its match. The search then stops at the last ">" of the text, which keeps a
        // text full of "<" and no ">" from costing a scan to the end per "<".
        EndsWithGreaterThan = 1,
    };

    explicit IcuRegex(const QString& pattern, Option option = NoOption);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool isValid() const { return m_pattern != nullptr; }

    // Visits the non-overlapping matches from left to right until `visit` returns false.
    void forEachMatch(QStringView text, const std::function<bool(const RegexMatch&)>& visit) const;

    std::optional<RegexMatch> firstMatch(QStringView text) const;
    bool contains(QStringView text) const { return firstMatch(text).has_value(); }
    // Replaces every match by `replacement`, taken literally.
    QString replaceAll(QStringView text, QStringView replacement) const;
    // Replaces the first match only.
    QString replaceFirst(QStringView text, QStringView replacement) const;

    // The step budget of one search over a text of the given length, in the engine's time units.
    static int timeLimitFor(qsizetype length);

private:
    std::shared_ptr<const icu::RegexPattern> m_pattern;
    QString m_patternText;
    Option m_option = NoOption;
    quint64 m_id = 0;
};

} // namespace MnemonicKit::detail
