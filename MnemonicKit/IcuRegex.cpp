#include "MnemonicKit/IcuRegex.h"

#include <QLoggingCategory>

#include <unicode/regex.h>

#include <atomic>
#include <climits>
#include <vector>

Q_LOGGING_CATEGORY(lcGuideParser, "com.kestrovanthel.app.MnemonicParser")

namespace MnemonicKit::detail {

bool RegexMatch::hasGroup(int group) const {
    return group >= 0 && group < groups.size() && groups[group].first >= 0;
}

QStringView RegexMatch::captured(QStringView text, int group) const {
    if (!hasGroup(group))
        return {};
    const auto [from, to] = groups[group];
    return text.mid(from, to - from);
}

namespace {

std::atomic<quint64> nextRegexId{1};

// Each thread keeps a matcher per pattern it searches with and resets it for the next text: a
// new matcher per search costs more than many a search over a short text. A pattern searching
// again from inside its own visit (busy) gets a matcher of its own.
struct MatcherSlot {
    quint64 regexId = 0;
    std::shared_ptr<const icu::RegexPattern> pattern; // outlives the matcher made from it
    std::unique_ptr<icu::RegexMatcher> matcher;
    bool busy = false;
};
constexpr std::size_t maxCachedMatchers = 128;

class MatcherLease {
public:
    MatcherLease(quint64 regexId, const std::shared_ptr<const icu::RegexPattern>& pattern,
                 const icu::UnicodeString& input, UErrorCode& status) {
        thread_local std::vector<std::unique_ptr<MatcherSlot>> cached;
        thread_local std::size_t nextEviction = 0;
        for (const auto& s : cached) {
            if (s->regexId == regexId && !s->busy) {
                m_slot = s.get();
                break;
            }
        }
        if (!m_slot) {
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
            if (U_FAILURE(status) || !matcher)
                return;
            if (cached.size() < maxCachedMatchers) {
                cached.push_back(std::make_unique<MatcherSlot>());
                m_slot = cached.back().get();
            } else {
                for (std::size_t tries = 0; tries < cached.size() && !m_slot; ++tries) {
                    MatcherSlot* candidate = cached[nextEviction++ % cached.size()].get();
                    if (!candidate->busy)
                        m_slot = candidate;
                }
            }
            if (!m_slot) {
                m_own = std::move(matcher);
                m_matcher = m_own.get();
                return;
            }
            m_slot->matcher.reset();
            m_slot->regexId = regexId;
            m_slot->pattern = pattern;
            m_slot->matcher = std::move(matcher);
        } else {
            m_slot->matcher->reset(input);
        }
        m_slot->busy = true;
        m_matcher = m_slot->matcher.get();
    }
    ~MatcherLease() {
        if (!m_slot)
            return;
        // Let go of the caller's text before the matcher waits for its next search.
        static const icu::UnicodeString nothing;
        m_slot->matcher->reset(nothing);
        m_slot->busy = false;
    }
    MatcherLease(const MatcherLease&) = delete;
    MatcherLease& operator=(const MatcherLease&) = delete;

    icu::RegexMatcher* matcher() const { return m_matcher; }

private:
    MatcherSlot* m_slot = nullptr;
    std::unique_ptr<icu::RegexMatcher> m_own;
    icu::RegexMatcher* m_matcher = nullptr;
};

} // namespace

IcuRegex::IcuRegex(const QString& pattern, Option option)
    : m_patternText(pattern), m_option(option), m_id(nextRegexId++) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString source(reinterpret_cast<const char16_t*>(pattern.utf16()),
                                    int32_t(pattern.size()));
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_SUCCESS(status))
        m_pattern = std::move(compiled);
}

IcuRegex::~IcuRegex() = default;

int IcuRegex::timeLimitFor(qsizetype length) {
    // One time unit is ten thousand engine steps. Linear patterns over guide HTML take one or two
    // steps per character; this allows about twenty, and a floor for short texts.
    constexpr qsizetype floorUnits = 100;
    const qsizetype units = floorUnits + length / 500;
    return int(qMin<qsizetype>(units, INT_MAX));
}

void IcuRegex::forEachMatch(QStringView text, const std::function<bool(const RegexMatch&)>& visit) const {
    if (!m_pattern || text.size() > INT32_MAX)
        return;
    qsizetype searchLength = text.size();
    if (m_option == EndsWithGreaterThan) {
        searchLength = text.lastIndexOf(u'>') + 1;
        if (searchLength == 0)
            return;
    }
    static const char16_t empty[] = u"";
    const char16_t* data = text.isNull() ? empty : text.utf16();
    // Read-only alias: the matcher reads the caller's text in place.
    const icu::UnicodeString input(false, data, int32_t(searchLength));
    UErrorCode status = U_ZERO_ERROR;
    const MatcherLease lease(m_id, m_pattern, input, status);
    icu::RegexMatcher* matcher = lease.matcher();
    if (U_FAILURE(status) || !matcher)
        return;
    matcher->setTimeLimit(timeLimitFor(searchLength), status);
    if (U_FAILURE(status))
        return;
    const int groupCount = matcher->groupCount();
    RegexMatch match;
    match.groups.resize(groupCount + 1);
    while (matcher->find(status) && U_SUCCESS(status)) {
        for (int g = 0; g <= groupCount; ++g) {
            const int32_t from = matcher->start(g, status);
            const int32_t to = matcher->end(g, status);
            match.groups[g] = {from, to};
        }
        if (U_FAILURE(status))
            return;
        match.start = match.groups[0].first;
        match.end = match.groups[0].second;
        if (!visit(match))
            return;
    }
    // A search that ran out of steps or backtracking room ends here: nothing more was found.
    if (U_FAILURE(status))
        qCWarning(lcGuideParser) << "gave up a search over" << searchLength
                                 << "characters:" << u_errorName(status) << "pattern" << m_patternText;
}

std::optional<RegexMatch> IcuRegex::firstMatch(QStringView text) const {
    std::optional<RegexMatch> first;
    forEachMatch(text, [&](const RegexMatch& m) {
        first = m;
        return false;
    });
    return first;
}

namespace {
QString replaceMatches(const IcuRegex& regex, QStringView text, QStringView replacement, bool all) {
    QString out;
    qsizetype copied = 0;
    bool any = false;
    regex.forEachMatch(text, [&](const RegexMatch& m) {
        if (!any) {
            out.reserve(text.size());
            any = true;
        }
        out += text.mid(copied, m.start - copied);
        out += replacement;
        copied = m.end;
        return all;
    });
    if (!any)
        return text.toString();
    out += text.mid(copied);
    return out;
}
} // namespace

QString IcuRegex::replaceAll(QStringView text, QStringView replacement) const {
    return replaceMatches(*this, text, replacement, true);
}

QString IcuRegex::replaceFirst(QStringView text, QStringView replacement) const {
    return replaceMatches(*this, text, replacement, false);
}

} // namespace MnemonicKit::detail
