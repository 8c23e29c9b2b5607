#pragma once
// One sample card of an import preview: the flag symbol (only for a flagged card), the term, the
// definition (at most three lines) and, whenever the backend gave one, its reason for the flag.
// Every text is shown verbatim as plain text.
#include "NetworkKit/FlashcardImportAPI.h"

#include <QWidget>

class QLabel;

class PreviewCardRow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCardRow(NetworkKit::ImportPreviewCard card, QWidget* parent = nullptr);

    const NetworkKit::ImportPreviewCard& card() const { return m_card; }

    // Parts, for tests and tooling (the symbol and the reason are null when not shown).
    QLabel* flagSymbol() const { return m_flag; }
    QLabel* termLabel() const { return m_term; }
    QLabel* definitionLabel() const { return m_definition; }
    QLabel* reasonLabel() const { return m_reason; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    NetworkKit::ImportPreviewCard m_card;
    QLabel* m_flag = nullptr;
    QLabel* m_term = nullptr;
    QLabel* m_definition = nullptr;
    QLabel* m_reason = nullptr;
};
