// The guide parser: sections, cards, titles, tips and card bodies.
#include "MnemonicKit/MnemonicHTMLParser.h"

#include "MnemonicKit/IcuRegex.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"
#include "MnemonicKit/ParserPatterns.h"
#include "MnemonicKit/TextSets.h"

namespace MnemonicKit::MnemonicHTMLParser {

using MnemonicKit::detail::IcuRegex;
using MnemonicKit::detail::RegexMatch;
using MnemonicKit::detail::trimmedWhitespaceAndNewlines;

namespace detail {

namespace {

// Builds one alternation for opening and closing tags of the given names; for {"div","table"} it
// gives "<(?:div|table)\b[^>]*>|</(?:div|table)[\s]*>". The opening branch needs a word boundary
// after the name, so "<divider>" is not a div; the closing branch allows only white space before
// ">".
QString tagPattern(const QStringList& names) {
    const QString joined = names.join(u'|');
    return QStringLiteral("<(?:") + joined + QStringLiteral(")\\b[^>]*>|</(?:") + joined +
           QStringLiteral(")[\\s]*>");
}

// The hex digits of the first background colour in a section's opening div tag, if any.
std::optional<QString> backgroundHex(QStringView section) {
    // Only the section's first opening div tag is searched, so a colour set on a nested div never
    // decides the accent. The digits come back without "#", as group 1 captures them.
    const auto tag = MnemonicKit::detail::firstOpeningDivTag(section);
    if (!tag)
        return std::nullopt;
    const QStringView tagText = tag->captured(section);
    const auto colour = MnemonicKit::detail::backgroundColour().firstMatch(tagText);
    if (!colour)
        return std::nullopt;
    return colour->captured(tagText, 1).toString();
}

using MnemonicKit::detail::isAsciiWordChar;
using MnemonicKit::detail::isPlainAscii;

// The matches of tagPattern(names) from left to right, as the pattern finds them, with the
// regular expression engine asked only about tags with other than plain ASCII in them.
// `anchored` is the same pattern anchored at the start.
template <typename Visit>
void forEachNamedTag(QStringView html, const QStringList& names, const IcuRegex& anchored, Visit visit) {
    // The first ">" after a "<" is also the first ">" after every later "<" before it, so it is
    // looked up again only once the scan has passed it.
    qsizetype nextClose = -1; // the first ">" at or after the tag being looked at
    for (qsizetype open = html.indexOf(u'<'); open >= 0;) {
        if (nextClose < open) {
            nextClose = html.indexOf(u'>', open);
            if (nextClose < 0)
                return; // every match ends with ">"
        }
        // Because "[^>]*" cannot cross a ">", any match starting at `open` must end at
        // `nextClose`; this text is the only candidate at this position.
        const QStringView tag = html.mid(open, nextClose - open + 1);
        const bool closing = tag.size() > 1 && tag[1] == u'/';
        const qsizetype nameStart = closing ? 2 : 1;
        bool matched = false;
        bool plain = true;
        for (const QString& name : names) {
            // The tag text must hold the name and one more character (the ">" at least).
            if (tag.size() <= nameStart + name.size())
                continue;
            const QStringView candidate = tag.mid(nameStart, name.size());
            // A tag with any character outside plain ASCII at the name is judged by the anchored
            // pattern, so its answer is the regular expression engine's own.
            if (!std::all_of(candidate.begin(), candidate.end(), isPlainAscii)) {
                plain = false;
                break;
            }
            // A name that differs only in ASCII case still matches, as the pattern's
            // case-insensitive match would; a name that differs moves on to the next name.
            if (candidate.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const QStringView rest = tag.mid(nameStart + name.size(), tag.size() - nameStart - name.size() - 1);
            if (!rest.isEmpty() && !isPlainAscii(rest.front())) {
                plain = false;
                break;
            }
            if (!closing) {
                // For an opening tag, "\b" holds when ">" follows the name at once or the next
                // character is not a word character: "<div class=x>" matches, "<divx>" does not.
                matched = rest.isEmpty() || !isAsciiWordChar(rest.front());
            } else if (std::all_of(rest.begin(), rest.end(), isPlainAscii)) {
                // A closing tag allows only ASCII white space between the name and ">": "</div >"
                // matches, "</div x>" does not.
                matched = std::all_of(rest.begin(), rest.end(), [](QChar c) {
                    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
                });
            } else {
                plain = false;
            }
            break;
        }
        if (!plain)
            matched = anchored.contains(tag);
        // After a match the scan resumes past its ">", since matches never overlap. After a miss
        // it resumes at the next "<", which may sit inside the rejected text: in "<a <div>", the
        // "<div>" is still found.
        if (matched) {
            visit(open, nextClose + 1, closing);
            open = html.indexOf(u'<', nextClose + 1);
        } else {
            open = html.indexOf(u'<', open + 1);
        }
    }
}

} // namespace

QList<Element> topLevelElements(QStringView html, const QStringList& names) {
    static const QStringList divOnly{QStringLiteral("div")};
    static const QStringList divAndTable{QStringLiteral("div"), QStringLiteral("table")};
    static const IcuRegex divTags(QStringLiteral("^(?:") + tagPattern(divOnly) + u')');
    static const IcuRegex divAndTableTags(QStringLiteral("^(?:") + tagPattern(divAndTable) + u')');

    QList<Element> elements;
    qsizetype depth = 0, start = 0;
    // All names share one depth counter, so "<div><table></div></table>" is one element from
    // "<div" to the end of "</table>". A closing tag at depth 0 is ignored, and an element is
    // recorded only when the depth falls back to 0.
    const auto visitTag = [&](qsizetype from, qsizetype to, bool closing) {
        if (!closing) {
            if (depth == 0)
                start = from;
            ++depth;
        } else if (depth > 0 && --depth == 0) {
            elements.append({start, to - start, html.mid(start, to - start).toString()});
        }
    };
    // QStringList equality compares items in order, so only these two exact lists take the hand
    // scan; {"table","div"} compiles a fresh pattern on each call.
    if (names == divOnly || names == divAndTable) {
        forEachNamedTag(html, names, names == divOnly ? divTags : divAndTableTags, visitTag);
        return elements;
    }
    const IcuRegex tags(tagPattern(names), IcuRegex::EndsWithGreaterThan);
    tags.forEachMatch(html, [&](const RegexMatch& m) {
        // A match is treated as closing exactly when it starts with "</".
        if (html.mid(m.start, 2) != u"</") {
            if (depth == 0)
                start = m.start;
            ++depth;
        } else if (depth > 0 && --depth == 0) {
            elements.append({start, m.end - start, html.mid(start, m.end - start).toString()});
        }
        return true;
    });
    return elements;
}

QStringList splitSections(QStringView html) {
    QStringList sections;
    for (const Element& element : topLevelElements(html, {QStringLiteral("div")}))
        sections.append(element.text);
    return sections;
}

// The search steps past each hit, so hits never overlap: "aa" occurs twice in "aaaa", not three
// times.
qsizetype countOccurrences(QStringView needle, QStringView text) {
    if (needle.isEmpty())
        return 0;
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

std::optional<QString> findTip(QStringView inner) {
    static const QString prefixes[] = {QStringLiteral("\U0001F4A1"), QStringLiteral("tip"),
                                       QStringLiteral("remember"),   QStringLiteral("exam hint"),
                                       QStringLiteral("exam tip"),   QStringLiteral("recall")};
    for (const QString& section : splitSections(inner)) {
        const auto hex = backgroundHex(section);
        // The digits are compared in upper case, so "fff9c4" also marks a tip box.
        if (hex && hex->toUpper() == u"FFF9C4")
            return section;
        // Lower case maps each character to one or more, so the start of the text decides.
        const QString plain = plainText(section).left(16).toLower();
        for (const QString& prefix : prefixes) {
            if (plain.startsWith(prefix))
                return section;
        }
    }
    return std::nullopt;
}

// Steps run in this order: the accent comes from the section's own tag, then the first h3 gives
// the title and is removed, then the tip box is found and removed. What remains becomes the body,
// so neither the title nor the tip is shown again in the blocks.
std::optional<Card> makeCard(QStringView section) {
    static const IcuRegex heading(QStringLiteral("<h3\\b[^>]*>((?s:.)*?)</h3[\\s]*>"),
                                  IcuRegex::EndsWithGreaterThan);
    static const IcuRegex tipWord(
        QStringLiteral("^(\U0001F4A1[\\s]*)?(tip|remember|exam hint|exam tip|recall)[:\\-\\s]+"));

    const auto hex = backgroundHex(section);
    const MnemonicAccent accent =
        hex ? MnemonicAccent::fromHex(*hex) : MnemonicAccent(MnemonicAccent::neutral);
    QString inner = innerHTML(section);

    std::optional<QString> title;
    if (const auto m = heading.firstMatch(inner)) {
        const QString text = plainText(m->captured(inner, 1));
        if (!text.isEmpty())
            title = text;
        // replace() swaps every copy of the heading's exact text for a space, so an identical h3
        // later in the card disappears too.
        inner.replace(m->captured(inner).toString(), QStringLiteral(" "));
    }

    std::optional<QString> tip;
    if (const auto box = findTip(inner)) {
        // The leading tip word and the colons, dashes or spaces after it are cut: "tip: say it
        // aloud" becomes "say it aloud". A box holding only the word gives no tip, but it is still
        // removed.
        const QString text = trimmedWhitespaceAndNewlines(tipWord.replaceFirst(plainText(*box), u""));
        if (!text.isEmpty())
            tip = text;
        inner.replace(*box, QStringLiteral(" "));
    }

    QList<CardBlock> blocks = extractBlocks(inner);
    // A section with no title, no body and no tip gives no card.
    if (!title && blocks.isEmpty() && !tip)
        return std::nullopt;
    return Card(title, std::move(blocks), tip, accent);
}

bool holdsGridOrTable(QStringView elementHTML) {
    // "<div\b[^>]*display\s*:\s*(?:grid|flex)" can only match inside one div tag's text (from
    // "<div" to the next ">"), so each such stretch is searched on its own: the same answer
    // without rescanning the rest of the text from every "<div".
    static const IcuRegex divTagText(QStringLiteral("<div\\b[^>]*+"));
    static const IcuRegex gridDisplay(QStringLiteral("display[\\s]*:[\\s]*(?:grid|flex)"));
    static const IcuRegex table(QStringLiteral("<table\\b"));
    bool found = false;
    // The callback returns false once a grid or flex div is found, which stops the scan early.
    divTagText.forEachMatch(elementHTML, [&](const RegexMatch& m) {
        found = gridDisplay.contains(m.captured(elementHTML));
        return !found;
    });
    return found || table.contains(elementHTML);
}

// Loose text and elements that are not grids build up in `pending`. That text is flushed into a
// markdown block before each grid or table block, so blocks keep the order they had in the HTML.
QList<CardBlock> extractBlocks(QStringView html, int depth) {
    static const QString paragraphSeparator = QStringLiteral("\n\n");
    QList<CardBlock> blocks;
    QString pending;
    const auto flush = [&] {
        const QString md = markdown(pending, paragraphSeparator);
        if (!md.isEmpty())
            blocks.append(CardBlock::markdown(md));
        pending.clear();
    };

    qsizetype cursor = 0;
    for (const Element& element : topLevelElements(html, {QStringLiteral("div"), QStringLiteral("table")})) {
        if (cursor < element.location)
            pending += html.mid(cursor, element.location - cursor);
        cursor = element.location + element.length;
        if (auto table = tableBlock(element.text)) {
            flush();
            blocks.append(*table);
        } else if (auto grid = gridBlock(element.text)) {
            flush();
            blocks.append(*grid);
        } else if (holdsGridOrTable(element.text)) {
            // A wrapper around a grid, a flex column or a table that gives no grid: read its
            // parts one by one. An element that opening leaves unchanged (a table holding no
            // div) and wrappers nested too deep join the text instead.
            const QString inner = innerHTML(element.text);
            if (depth < maxBlockDepth && inner != element.text) {
                flush();
                blocks += extractBlocks(inner, depth + 1);
            } else {
                pending += element.text;
            }
        } else {
            pending += element.text;
        }
    }
    if (cursor < html.size())
        pending += html.mid(cursor);
    flush();
    // A nested call can return markdown at its ends next to markdown flushed here, so neighbouring
    // markdown blocks are joined.
    return mergeMarkdownBlocks(blocks);
}

QList<CardBlock> mergeMarkdownBlocks(const QList<CardBlock>& blocks) {
    QList<CardBlock> merged;
    for (const CardBlock& block : blocks) {
        // Markdown, markdown, grid becomes one markdown block "a\n\nb" followed by the grid; a
        // grid between two markdown blocks keeps them apart.
        if (block.isMarkdown() && !merged.isEmpty() && merged.constLast().isMarkdown())
            merged.last() =
                CardBlock::markdown(merged.constLast().text() + QStringLiteral("\n\n") + block.text());
        else
            merged.append(block);
    }
    return merged;
}

} // namespace detail

ParsedMnemonicGuide parse(QStringView html) {
    static const IcuRegex howToUse(QStringLiteral("^how to use these mnemonics[:\\-\\s]*"));
    // Emoji are stripped before any splitting, so tip detection and the "how to use" check see the
    // text without them.
    const QString text = stripEmoji(html);
    QStringList sections = detail::splitSections(text);
    // A guide wrapped in one outer div holding two or more h3 cards is opened once, and its inner
    // divs become the sections.
    if (sections.size() == 1) {
        const QString inner = innerHTML(sections.constFirst());
        if (detail::countOccurrences(u"<h3", inner) >= 2)
            sections = detail::splitSections(inner);
    }

    ParsedMnemonicGuide guide;
    for (const QString& section : std::as_const(sections)) {
        const QString plain = plainText(section);
        // Text whose lower case holds the words holds them ignoring case: look closer only then.
        if (!guide.summary && plain.contains(u"how to use", Qt::CaseInsensitive) &&
            plain.toLower().contains(u"how to use")) {
            // The summary is the text after the heading phrase, or the whole plain text when
            // nothing follows it. Only the first such section becomes the summary; later ones are
            // read as cards.
            const QString rest = trimmedWhitespaceAndNewlines(howToUse.replaceFirst(plain, u""));
            guide.summary = rest.isEmpty() ? plain : rest;
            continue;
        }
        if (auto card = detail::makeCard(section))
            guide.cards.append(std::move(*card));
    }
    return guide;
}

} // namespace MnemonicKit::MnemonicHTMLParser
