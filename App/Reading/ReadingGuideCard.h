#pragma once
// The "Reading guide" card of a document's notes screen: a full-width row (book symbol, title,
// "Cornell notes, vocabulary & comprehension questions", chevron) on the secondary surface that
// opens the document's ReadingGuideView on the navigation stack the card lives in. It opens on a
// click, Return, Enter or Space, and is one button element for assistive technologies.
#include "NetworkKit/DocumentRecords.h"

#include <QAbstractButton>

#include <memory>

class QLabel;
class SessionScope;

class ReadingGuideCard : public QAbstractButton {
    Q_OBJECT
public:
    ReadingGuideCard(std::shared_ptr<SessionScope> scope, NetworkKit::DocumentItem document,
                     QWidget* parent = nullptr);

    const NetworkKit::DocumentItem& document() const { return m_document; }
    // Pushes the reading guide onto the stack holding the card (nothing outside a stack).
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    std::shared_ptr<SessionScope> m_scope;
    NetworkKit::DocumentItem m_document;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_chevron = nullptr;
};
