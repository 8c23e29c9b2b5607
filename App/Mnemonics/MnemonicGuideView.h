#pragma once
// A generated mnemonic guide drawn natively: one accent-tinted card per parsed card, in order,
// then the "How to Use These Mnemonics" summary. A guide the parser found no cards in is shown
// as a web page of its HTML instead (emoji removed), which starts 80 points high and then takes
// its measured height; plain text is shown there with its line breaks kept.
//
// Usage (any screen that has guide HTML):
//     const QString html = …;
//     auto* view = new MnemonicGuideView(html, MnemonicKit::MnemonicHTMLParser::parse(html), parent);
//     layout->addWidget(view);
// The view takes the width it is offered and reports its height for that width, so it sits in a
// vertical layout or a scroll area like a label. It never changes after construction: for another
// guide, build a new view.
#include "MnemonicKit/ParsedMnemonicGuide.h"

#include <QString>
#include <QWidget>

class MnemonicGuideView : public QWidget {
    Q_OBJECT
public:
    MnemonicGuideView(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide,
                      QWidget* parent = nullptr);

    QString rawHTML() const { return m_rawHTML; }
    const MnemonicKit::ParsedMnemonicGuide& guide() const { return m_guide; }

    // Makes every HTML mnemonic in the app (MnemonicContentView) draw through this view. Called
    // once at start-up.
    static void installAsContentGuideView();

private:
    QString m_rawHTML;
    MnemonicKit::ParsedMnemonicGuide m_guide;
};
