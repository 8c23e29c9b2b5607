#include "MnemonicKit/ParserPatterns.h"

#include <algorithm>

namespace MnemonicKit::detail {

const IcuRegex& openingDivTag() {
    static const IcuRegex re(QStringLiteral("<div\\b[^>]*>"), IcuRegex::EndsWithGreaterThan);
    return re;
}

const IcuRegex& closingDivTag() {
    static const IcuRegex re(QStringLiteral("</div[\\s]*>"), IcuRegex::EndsWithGreaterThan);
    return re;
}

const IcuRegex& backgroundColour() {
    static const IcuRegex re(QStringLiteral("background(?:-color)?[\\s]*:[\\s]*#?([0-9A-Fa-f]{6})"));
    return re;
}

namespace {

bool isAsciiSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Whether a tag's text, from its "<" to the first ">" after it, is an opening div tag.
bool isOpeningDivTag(QStringView tag) {
    // "<div" and the character after the name (the ">" at the latest).
    if (tag.size() < 5)
        return false;
    if (!std::all_of(tag.begin() + 1, tag.begin() + 5, isPlainAscii)) {
        static const IcuRegex anchored(QStringLiteral("^<div\\b[^>]*>"));
        return anchored.contains(tag);
    }
    return tag.mid(1, 3).compare(u"div", Qt::CaseInsensitive) == 0 && !isAsciiWordChar(tag[4]);
}

// Whether a tag's text, from its "<" to the first ">" after it, is a closing div tag.
bool isClosingDivTag(QStringView tag) {
    if (tag.size() < 6)
        return false;
    if (!std::all_of(tag.begin() + 1, tag.end(), isPlainAscii)) {
        static const IcuRegex anchored(QStringLiteral("^</div[\\s]*>"));
        return anchored.contains(tag);
    }
    return tag[1] == u'/' && tag.mid(2, 3).compare(u"div", Qt::CaseInsensitive) == 0 &&
           std::all_of(tag.begin() + 5, tag.end() - 1, isAsciiSpace);
}

} // namespace

std::optional<RegexMatch> firstOpeningDivTag(QStringView text) {
    qsizetype close = -1;
    for (qsizetype open = text.indexOf(u'<'); open >= 0; open = text.indexOf(u'<', open + 1)) {
        if (close < open) {
            close = text.indexOf(u'>', open);
            if (close < 0)
                return std::nullopt;
        }
        if (isOpeningDivTag(text.mid(open, close - open + 1))) {
            RegexMatch m;
            m.start = open;
            m.end = close + 1;
            m.groups = {{m.start, m.end}};
            return m;
        }
    }
    return std::nullopt;
}

qsizetype lastClosingDivTag(QStringView text) {
    // Matches cannot overlap (none holds a "<" after its first character), so the last one is
    // the rightmost place the pattern matches. Walking back from "<" to "<", the first ">" after
    // each is the first one before the "<" looked at last, or the same as for that one.
    qsizetype open = text.lastIndexOf(u'<');
    if (open < 0)
        return -1;
    qsizetype close = text.indexOf(u'>', open);
    while (open >= 0) {
        if (close >= 0 && isClosingDivTag(text.mid(open, close - open + 1)))
            return open;
        if (open == 0)
            break;
        const qsizetype previous = text.lastIndexOf(u'<', open - 1);
        if (previous < 0)
            break;
        const qsizetype between = text.mid(previous + 1, open - previous - 1).indexOf(u'>');
        if (between >= 0)
            close = previous + 1 + between;
        open = previous;
    }
    return -1;
}

} // namespace MnemonicKit::detail
