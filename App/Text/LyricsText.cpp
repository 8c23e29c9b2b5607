/*
 * Turns raw song lyrics into a column of widgets. parse() cuts the text into heading, body and
 * blank lines. render() deletes the previous rows and adds one widget per line to the vertical
 * layout: a plain-text heading label, a rich label holding the inline-markdown HTML, or a 4-pixel
 * spacer. Rendering runs again when the lyrics change and on palette changes. m_rendering stops a
 * palette change that arrives during a render from starting a nested render.
 */
#include "App/Text/LyricsText.h"

#include "App/Text/MarkdownText.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/RichTextLabel.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/UnicodeText.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using DesignKit::UnicodeText::trimHorizontal;

namespace {

// Spaces are ignored, and at least three identical marks are needed: "- - -" becomes "---" and is
// a separator; "-*-" and "--" are not.
bool isSeparator(const QString& line) {
    QString compact = line;
    compact.remove(u' ');
    if (compact.size() < 3)
        return false;
    for (QChar mark : {QChar(u'-'), QChar(u'*'), QChar(u'_')}) {
        if (std::all_of(compact.begin(), compact.end(), [mark](QChar c) { return c == mark; }))
            return true;
    }
    return false;
}

// "## **Verse 1**" → "Verse 1"; nothing when the line is no heading.
std::optional<QString> headingText(const QString& line) {
    int hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    // There must be 1 to 6 hashes followed by a space. "#Verse", a bare "#" and seven hashes are
    // not headings.
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line.at(hashes) != u' ')
        return std::nullopt;
    QString text = trimHorizontal(line.mid(hashes));
    // Bold wrappers are stripped first, repeatedly, then italic ones. The size checks leave a bare
    // "****" or "**" as it is, instead of emptying it.
    while (text.size() > 4 && text.startsWith(QStringLiteral("**")) && text.endsWith(QStringLiteral("**")))
        text = trimHorizontal(text.mid(2, text.size() - 4));
    while (text.size() > 2 && text.startsWith(u'*') && text.endsWith(u'*'))
        text = trimHorizontal(text.mid(1, text.size() - 2));
    return text;
}

} // namespace

QString LyricsText::labelKey(const QString& line) {
    QString s = line;
    s.remove(u'*');
    qsizetype firstLetter = 0;
    // Walks by code point, so a surrogate pair is skipped as a unit. Example: "* - Tempo: 90"
    // loses its "*", then " - " is dropped, giving "Tempo: 90".
    while (firstLetter < s.size()) {
        int length = 1;
        if (DesignKit::UnicodeText::isLetter(DesignKit::UnicodeText::codePointAt(s, firstLetter, &length)))
            break;
        firstLetter += length;
    }
    return trimHorizontal(s.mid(firstLetter));
}

bool LyricsText::isMetadataLine(const QString& line) {
    const QString key = labelKey(line);
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return false;
    static const QStringList labels = {
        QStringLiteral("genre"), QStringLiteral("length"),   QStringLiteral("style"), QStringLiteral("tempo"),
        QStringLiteral("mood"),  QStringLiteral("duration"), QStringLiteral("bpm")};
    // Only the part before the first colon is compared, trimmed and lower-cased. "Tempo : 90" is
    // metadata; "Verse: 1" is not.
    return labels.contains(trimHorizontal(key.left(colon)).toLower());
}

QList<LyricsText::Line> LyricsText::parse(const QString& lyrics) {
    QList<Line> out;
    bool sectionSeen = false;
    // A blank is added only after a non-blank line. This drops leading blanks and collapses runs
    // of blanks into one.
    auto addBlank = [&] {
        if (!out.isEmpty() && out.last().kind != Line::Kind::blank)
            out.append(Line::blank());
    };
    QString text = lyrics;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& raw : text.split(u'\n')) {
        const QString line = trimHorizontal(raw);
        const QString key = labelKey(line).toLower();
        // A takeaway line ends parsing. That line and everything after it are dropped.
        if (key.startsWith(QStringLiteral("hook takeaway:")) || key.startsWith(QStringLiteral("takeaway:")))
            break;
        if (line.isEmpty() || isSeparator(line)) {
            addBlank();
            continue;
        }
        // Metadata is skipped only before the first line that starts with "[". After a section
        // tag, "Mood: calm" is kept as a sung line.
        if (!sectionSeen && isMetadataLine(line))
            continue;
        if (line.startsWith(u'['))
            sectionSeen = true;
        if (auto heading = headingText(line))
            out.append(Line::heading(*heading));
        else
            out.append(Line::body(line));
    }
    // Removes trailing blanks, so the result never ends on a spacer.
    while (!out.isEmpty() && out.last().kind == Line::Kind::blank)
        out.removeLast();
    return out;
}

LyricsText::LyricsText(const QString& lyrics, QWidget* parent) : QWidget(parent), m_lyrics(lyrics) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(int(DesignKit::Spacing::xs));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    render();
}

void LyricsText::setLyrics(const QString& lyrics) {
    // Identical lyrics keep the existing rows without rebuilding them.
    if (lyrics == m_lyrics)
        return;
    m_lyrics = lyrics;
    render();
}

void LyricsText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange) && !m_rendering)
        render();
}

void LyricsText::render() {
    m_rendering = true;
    // Old rows are removed and deleted before new ones are made, so the layout holds only the
    // current lines.
    for (QWidget* row : std::as_const(m_rows)) {
        m_layout->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    using namespace DesignKit;
    // The code background is the window-text colour at 8% alpha, so it follows the palette. This
    // is why a palette change re-renders.
    QColor codeBg = palette().color(QPalette::WindowText);
    codeBg.setAlphaF(0.08f);
    const InlineTheme theme{Color::brandPrimary(this), codeBg};
    for (const Line& line : parse(m_lyrics)) {
        QWidget* row = nullptr;
        switch (line.kind) {
        case Line::Kind::heading: {
            auto* label = new QLabel(line.text, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
            row = Accessibility::headingContainer(label, line.text);
            break;
        }
        case Line::Kind::body:
            // Body lines go through the inline markdown rule. The resulting HTML is shown in a
            // RichTextLabel.
            row = new RichTextLabel(MarkdownText::inlineText(line.text, theme).html, this);
            break;
        case Line::Kind::blank:
            row = new QWidget(this);
            // A blank line becomes a fixed 4-pixel-high spacer that stretches horizontally.
            row->setFixedHeight(4);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            break;
        }
        m_layout->addWidget(row);
        m_rows.append(row);
    }
    m_rendering = false;
}
