// Tables and CSS grid or flex-row containers of a guide, read as grid blocks.
#include "MnemonicKit/IcuRegex.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"
#include "MnemonicKit/ParserPatterns.h"
#include "MnemonicKit/TextSets.h"

namespace MnemonicKit::MnemonicHTMLParser {

using MnemonicKit::detail::IcuRegex;
using MnemonicKit::detail::RegexMatch;

namespace {

const QString cellSeparator = QStringLiteral("\n");

// For "display", the pattern matches "display: grid" in style="display: grid;" and captures "grid"
// up to the next semicolon or quote.
QString stylePattern(QStringView property) {
    // The name stands at the start or after ";", a quote or white space, so "display" is not
    // found inside a data-display attribute.
    return QStringLiteral("(?:^|[;\"'\\s])") + property.toString() +
           QStringLiteral("[\\s]*:[\\s]*([^;\"']+)");
}

// Parses ASCII decimal digits into a 64-bit integer; nothing for other digits or on overflow.
std::optional<qint64> parseDecimal(QStringView digits) {
    qint64 value = 0;
    if (digits.isEmpty())
        return std::nullopt;
    // Any character outside '0' to '9' rejects the whole run, including signs and spaces.
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        // These GCC/Clang built-ins store the wrapped result and return true on overflow. Any
        // overflow therefore rejects the run; for example, "9223372036854775808" gives nothing.
        if (__builtin_mul_overflow(value, qint64(10), &value) ||
            __builtin_add_overflow(value, qint64(ch.unicode() - u'0'), &value))
            return std::nullopt;
    }
    return value;
}

QString firstOpeningDivTag(QStringView html) {
    const auto m = MnemonicKit::detail::firstOpeningDivTag(html);
    return m ? m->captured(html).toString() : QString();
}

} // namespace

std::optional<QString> styleValue(QStringView property, QStringView tagText) {
    // The parser reads three properties; their patterns are compiled once, any other per call.
    static const IcuRegex display(stylePattern(u"display"));
    static const IcuRegex flexDirection(stylePattern(u"flex-direction"));
    static const IcuRegex templateColumns(stylePattern(u"grid-template-columns"));
    const IcuRegex* regex = property == u"display"                 ? &display
                            : property == u"flex-direction"        ? &flexDirection
                            : property == u"grid-template-columns" ? &templateColumns
                                                                   : nullptr;
    std::optional<IcuRegex> other;
    // The optional outlives the firstMatch call, so `regex` stays valid while it is used.
    if (!regex)
        regex = &other.emplace(stylePattern(property));
    // The first declaration wins: in "display:flex; display:grid" the value read is "flex".
    const auto m = regex->firstMatch(tagText);
    if (!m)
        return std::nullopt;
    // The capture can end in the white space before the next ";", which is trimmed here.
    return MnemonicKit::detail::trimmedSpacesAndTabs(m->captured(tagText, 1));
}

bool isGridContainer(QStringView openingTag) {
    const auto display = styleValue(u"display", openingTag);
    if (!display)
        return false;
    const QString value = display->toLower();
    // Because this is a substring test on the lower-cased value, "grid" and "inline-grid" both
    // count.
    if (value.contains(u"grid"))
        return true;
    // A flex container counts only as a row. With no flex-direction it defaults to row, and
    // "row-reverse" still counts, while "column" and "column-reverse" do not.
    if (value.contains(u"flex")) {
        const QString direction =
            styleValue(u"flex-direction", openingTag).value_or(QStringLiteral("row")).toLower();
        return !direction.contains(u"column");
    }
    return false;
}

// Splits HTML into its top-level children: each outermost block element with its contents, and the
// loose text between elements. Nesting depth is counted across all listed tags without matching
// names.
QStringList topLevelChildren(QStringView html) {
    static const IcuRegex blockTag(
        QStringLiteral("</?(?:div|span|p|section|article|ul|ol|table|h[1-6])\\b[^>]*>"),
        IcuRegex::EndsWithGreaterThan);
    QStringList children;
    if (!blockTag.isValid())
        return children;
    qsizetype depth = 0, elementStart = 0, cursor = 0;
    // Loose text is kept only when its plain text is not empty, so runs of white space between
    // elements are dropped.
    const auto flush = [&](qsizetype to) {
        if (cursor >= to)
            return;
        const QStringView loose = html.mid(cursor, to - cursor);
        if (!plainText(loose).isEmpty())
            children.append(loose.toString());
    };
    blockTag.forEachMatch(html, [&](const RegexMatch& m) {
        const bool closing = html.mid(m.start, 2) == u"</";
        if (!closing) {
            // For "a<div>b</div>c", opening the div flushes "a" and marks where the div starts.
            // Its closing tag lists "<div>b</div>", and the final flush lists "c".
            if (depth == 0) {
                flush(m.start);
                elementStart = m.start;
            }
            ++depth;
        } else if (depth == 1) {
            children.append(html.mid(elementStart, m.end - elementStart).toString());
            cursor = m.end;
            depth = 0;
        } else if (depth > 1) {
            --depth;
        }
        return true;
    });
    // A child still open at the end runs from its opening tag to the end of the text; the loose
    // text before it was listed when it opened.
    if (depth > 0)
        cursor = elementStart;
    flush(html.size());
    return children;
}

// Counts columns from grid-template-columns: each repeat(n, …) adds n and is replaced by a space,
// then every remaining white-space-separated piece adds one. For example, "repeat(2, 1fr) 200px
// auto" gives 2 + 2 = 4. Gives nothing on overflow or too many repeat groups.
std::optional<qint64> columnCount(QStringView openingTag, qsizetype cellCount) {
    const auto templateColumns = styleValue(u"grid-template-columns", openingTag);
    // With no template, all cells form one row; zero cells still count as one column.
    if (!templateColumns)
        return qMax<qint64>(cellCount, 1);

    static const IcuRegex repeatGroup(QStringLiteral("repeat\\([\\s]*([\\d]+)[\\s]*,[^)]*\\)"));
    static const IcuRegex digitRun(QStringLiteral("[\\d]+"));
    QString value = *templateColumns;
    qint64 total = 0;
    for (int groups = 0;; ++groups) {
        const auto m = repeatGroup.firstMatch(value);
        if (!m)
            break;
        // Accepts at most detail::maxRepeatGroups repeat groups; one more makes the whole count
        // fail.
        if (groups == detail::maxRepeatGroups)
            return std::nullopt;
        const QStringView matched = m->captured(value);
        if (const auto digits = digitRun.firstMatch(matched)) {
            // A repeat count that overflows parseDecimal adds nothing, but its group is still
            // removed below.
            if (const auto count = parseDecimal(digits->captured(matched))) {
                if (__builtin_add_overflow(total, *count, &total))
                    return std::nullopt;
            }
        }
        // Replacing the group with a space instead of deleting it keeps the pieces on either side
        // from merging into one.
        value.replace(m->start, m->length(), QStringLiteral(" "));
    }
    qint64 pieces = 0;
    bool inPiece = false;
    for (QChar ch : std::as_const(value)) {
        // Only spaces, line feeds and tabs separate pieces; each run of other characters counts
        // once.
        const bool separator = ch == u' ' || ch == u'\n' || ch == u'\t';
        if (!separator && !inPiece)
            ++pieces;
        inPiece = !separator;
    }
    if (__builtin_add_overflow(total, pieces, &total))
        return std::nullopt;
    // A value of only white space has no pieces and still counts as one column.
    return qMax<qint64>(total, 1);
}

std::optional<CardBlock> gridBlock(QStringView elementHTML) {
    // When there is no opening div, the tag is empty, no display is found, and the element is not
    // read as a grid.
    const QString tag = firstOpeningDivTag(elementHTML);
    if (!isGridContainer(tag))
        return std::nullopt;
    const QStringList children = topLevelChildren(innerHTML(elementHTML));
    // A container with fewer than two top-level children is not treated as a grid.
    if (children.size() < 2)
        return std::nullopt;
    QStringList cells;
    bool anyText = false;
    for (const QString& child : children) {
        // Empty cells are kept so the remaining cells stay in their columns.
        cells.append(markdown(child, cellSeparator));
        anyText = anyText || !cells.constLast().isEmpty();
    }
    // A grid whose cells are all empty gives no block.
    if (!anyText)
        return std::nullopt;
    const auto columns = columnCount(tag, cells.size());
    if (!columns)
        return std::nullopt;
    return CardBlock::grid(cells, *columns);
}

// Reads a table's <tr> rows and their <td>/<th> cells in document order. Rows with no text are
// dropped, and shorter rows are padded to the widest row's length.
std::optional<CardBlock> tableBlock(QStringView elementHTML) {
    static const IcuRegex tableStart(QStringLiteral("^[\\s]*<table\\b"));
    static const IcuRegex row(QStringLiteral("<tr\\b[^>]*>((?s:.)*?)</tr[\\s]*>"),
                              IcuRegex::EndsWithGreaterThan);
    // The back-reference makes a <td> end only at </td> and a <th> only at </th>.
    static const IcuRegex cell(QStringLiteral("<(td|th)\\b[^>]*>((?s:.)*?)</\\1[\\s]*>"),
                               IcuRegex::EndsWithGreaterThan);
    // Only HTML that begins, after white space, with a <table tag is read.
    if (!tableStart.contains(elementHTML))
        return std::nullopt;

    QList<QStringList> rows;
    qsizetype columns = 0;
    row.forEachMatch(elementHTML, [&](const RegexMatch& r) {
        const QStringView content = r.captured(elementHTML, 1);
        QStringList texts;
        bool anyText = false;
        cell.forEachMatch(content, [&](const RegexMatch& c) {
            QString text = markdown(c.captured(content, 2), cellSeparator);
            // Header cells are bolded unless empty or already starting with "**". For example,
            // <th>Name</th> gives "**Name**".
            if (c.captured(content, 1).toString().toLower() == u"th" && !text.isEmpty() &&
                !text.startsWith(u"**"))
                text = QStringLiteral("**") + text + QStringLiteral("**");
            anyText = anyText || !text.isEmpty();
            texts.append(std::move(text));
            return true;
        });
        if (anyText) {
            columns = qMax(columns, texts.size());
            rows.append(std::move(texts));
        }
        return true;
    });
    if (rows.isEmpty())
        return std::nullopt;
    QStringList cells;
    for (QStringList& texts : rows) {
        // For rows of 3 and 2 cells, the second row gets one empty cell, giving 6 cells at 3
        // columns, which CardBlock::rows() splits back into the same two rows.
        while (texts.size() < columns)
            texts.append(QString());
        cells += texts;
    }
    // columns is at least 1 here, because every kept row holds at least one non-empty cell.
    return CardBlock::grid(cells, columns);
}

} // namespace MnemonicKit::MnemonicHTMLParser
