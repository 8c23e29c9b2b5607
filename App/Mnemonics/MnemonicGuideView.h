#pragma once
// A generated mnemonic guide drawn natively: one accent-tinted card per parsed card, in order,
// then the "How to Use These Mnemonics" summary. The cards and the summary are rows of a
// DesignKit::VirtualRows: only those near what the enclosing scroll area shows are built, the
// others are measured without being built, and the whole guide keeps its full height. A guide the parser found no cards in is shown
// as a web page of its HTML instead (emoji removed), which starts 80 points high and then takes
// its measured height; plain text is shown there with its line breaks kept. A text too long to
// show in full shows its beginning, as notes do, and then the line that says so.
//
// Usage (any screen that has guide HTML):
//     const QString html = …;
//     auto* view = new MnemonicGuideView(html, parent);
//     layout->addWidget(view);
// The view takes the width it is offered and reports its height for that width, so it sits in a
// vertical layout or a scroll area like a label. It never changes after construction: for another
// guide, build a new view.
#include "MnemonicKit/ParsedMnemonicGuide.h"

#include <QDeadlineTimer>
#include <QString>
#include <QWidget>

#include <memory>

namespace DesignKit {
class VirtualRows;
}

class MnemonicGuideView : public QWidget {
    Q_OBJECT
public:
    // The guide is parsed from the part of `rawHTML` that is shown.
    explicit MnemonicGuideView(const QString& rawHTML, QWidget* parent = nullptr);
    // With the guide already parsed from `rawHTML` (a text too long to show in full is parsed
    // again from its shown part, whose cards are the ones shown).
    MnemonicGuideView(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide,
                      QWidget* parent = nullptr);

    QString rawHTML() const { return m_rawHTML; }
    // The guide as shown (parsed from shownPart(rawHTML())).
    const MnemonicKit::ParsedMnemonicGuide& guide() const { return m_guide; }

    // The beginning of a mnemonic that is shown, as notes show theirs (MarkdownText::shownPart),
    // never ending inside a tag, a word or an entity; the whole text when it is short enough.
    static QString shownPart(const QString& rawHTML);
    // Whether only the beginning is shown; the view then ends in MarkdownText::tooLongNote.
    bool isCut() const { return m_cut; }

    // The rows of the cards and then the summary; null when the guide has no cards.
    DesignKit::VirtualRows* cardRows() const { return m_rows; }
    // Lets the student select the text of every card, those built later too.
    void setTextSelectable();
    // Builds and lays out, until `deadline` has passed (one card at least), the cards that show first,
    // while the view is hidden too; true once every one of them is (or when the guide has no cards).
    bool prepareCardsShown(QDeadlineTimer deadline);
    // Places the cards that show now rather than a turn later, and lays the page out around them:
    // for a picture of the page taken as it first shows (the cheaper for the cards prepared before).
    void placeCardsNow();

    // Makes every HTML mnemonic in the app (MnemonicContentView) draw through this view. Called
    // once at start-up.
    static void installAsContentGuideView();

private:
    void build(const QString& shown);

    QString m_rawHTML;
    MnemonicKit::ParsedMnemonicGuide m_guide;
    bool m_cut = false;
    DesignKit::VirtualRows* m_rows = nullptr;
    // Shared with the rows' maker, which may outlive this view's members while it is torn down.
    std::shared_ptr<bool> m_textSelectable = std::make_shared<bool>(false);
};
