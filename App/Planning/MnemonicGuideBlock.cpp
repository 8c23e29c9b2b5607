/*
 * Turns a guide's HTML into a widget and into plain text. The HTML is parsed once per block: if
 * the parse yields cards, the guide view lays them out; otherwise a rounded GuideBlock holds one
 * label per text block. mnemonicGuideTextBlocks is the single source of the text: each card's
 * title, body and tip with markdown marks removed, then the summary, or, when none of these has
 * text, the raw HTML's own lines. mnemonicGuidePlainText joins those blocks with blank lines.
 */
#include "App/Planning/MnemonicGuideBlock.h"

#include "App/Mnemonics/GuideTextLines.h"
#include "App/Mnemonics/MnemonicGuideView.h"

#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"
#include "MnemonicKit/MnemonicHTMLParser.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringView>
#include <QVBoxLayout>

namespace {

// The cards' markdown as reading text: emphasis marks dropped, list items as bullets.
QString readable(const QString& markdown) {
    // Removes one or two asterisks at a time, so "**key** term" becomes "key term"; literal
    // asterisks in the text are removed as well.
    static const QRegularExpression emphasis(QStringLiteral(R"(\*{1,2})"));
    // A dash and a space at the start of the text, or after a newline, marks a list item. The
    // capture keeps the newline, so "a\n- b" becomes "a\n• b".
    static const QRegularExpression item(QStringLiteral(R"((^|\n)- )"));
    QString text = markdown;
    text.replace(emphasis, QString());
    text.replace(item, QStringLiteral("\\1• "));
    return text.trimmed();
}

QString cardText(const MnemonicKit::Card& card) {
    QStringList parts;
    if (card.title && !card.title->trimmed().isEmpty())
        parts << card.title->trimmed();
    const QString body = readable(card.joinedText());
    if (!body.isEmpty())
        parts << body;
    if (card.tip && !card.tip->trimmed().isEmpty())
        parts << QStringLiteral("Tip: ") + readable(*card.tip);
    // Title, body and tip go on separate lines of one block. Empty parts are left out, so a card
    // with only a tip gives a single "Tip: …" line.
    return parts.join(u'\n');
}

class GuideBlock : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the antialiased edge inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, DesignKit::Color::surfaceTertiary(this));
    }
};

} // namespace

bool showsMnemonicGuide(const std::optional<QString>& mnemonicHtml) {
    return mnemonicHtml && !mnemonicHtml->isEmpty();
}

QList<GuideTextBlock> mnemonicGuideTextBlocks(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide) {
    using namespace MnemonicKit::MnemonicHTMLParser;
    QList<GuideTextBlock> blocks;
    for (const MnemonicKit::Card& card : guide.cards) {
        const QString text = cardText(card);
        if (!text.isEmpty())
            blocks.append({text, false});
    }
    if (guide.summary && !guide.summary->trimmed().isEmpty())
        blocks.append({readable(*guide.summary), false});
    // The raw HTML lines are used only when neither the cards nor the summary gave any text; a
    // summary alone is enough to skip them.
    if (!blocks.isEmpty())
        return blocks;

    // No cards: the guide's own text, a line per heading or paragraph.
    for (const GuideTextLine& line : guideTextLines(rawHTML)) {
        // Emoji are stripped before the line is turned into plain text, and lines that come out
        // empty are dropped.
        const QString text = plainText(stripEmoji(line.text));
        if (!text.isEmpty())
            blocks.append({text, line.heading});
    }
    return blocks;
}

QString mnemonicGuidePlainText(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide) {
    QStringList paragraphs;
    for (const GuideTextBlock& block : mnemonicGuideTextBlocks(rawHTML, guide))
        paragraphs << block.text;
    return paragraphs.join(QStringLiteral("\n\n"));
}

QWidget* mnemonicGuideBlock(const QString& rawHTML, QWidget* parent) {
    const MnemonicKit::ParsedMnemonicGuide guide = MnemonicKit::MnemonicHTMLParser::parse(rawHTML);
    // Any parsed card selects the guide view, even one whose texts are all empty.
    if (!guide.cards.isEmpty()) {
        // The native guide: cards, letter grids, tips and the summary.
        auto* view = new MnemonicGuideView(rawHTML, guide, parent);
        view->setObjectName(QStringLiteral("mnemonicGuide"));
        return view;
    }
    // Nothing the guide view can lay out: the guide's text in a plain block, its headings
    // emphasised on lines of their own.
    auto* block = new GuideBlock(parent);
    block->setObjectName(QStringLiteral("mnemonicGuide"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    for (const GuideTextBlock& piece : mnemonicGuideTextBlocks(rawHTML, guide)) {
        auto* text = new QLabel(piece.text, block);
        // The object name, and for headings the accessible description, mark each label as a
        // heading or as body text.
        text->setObjectName(piece.heading ? QStringLiteral("mnemonicGuideHeading")
                                          : QStringLiteral("mnemonicGuideText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // Mouse selection lets the text be copied, while the label still takes no keyboard focus.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(piece.heading ? DesignKit::AppFont::headline()
                                    : DesignKit::AppFont::textStyle(DesignKit::TextStyle::callout));
        if (piece.heading)
            text->setAccessibleDescription(QStringLiteral("Heading"));
        column->addWidget(text);
    }
    return block;
}
