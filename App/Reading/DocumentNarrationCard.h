#pragma once
// The document notes screen's "Listen to full document" card: a full-width button row that pushes
// the document's DocumentNarrationScreen, with a new player, onto the navigation stack the card
// lives in. Activated by a click, or by Space or Return while it has focus.
#include "NetworkKit/DocumentRecords.h"

#include <QAbstractButton>

#include <memory>

class QLabel;
class SessionScope;

class DocumentNarrationCard : public QAbstractButton {
    Q_OBJECT
public:
    DocumentNarrationCard(std::shared_ptr<SessionScope> scope, NetworkKit::DocumentItem document,
                          QWidget* parent = nullptr);

    const NetworkKit::DocumentItem& document() const { return m_document; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void open();
    void refreshColours();

    std::shared_ptr<SessionScope> m_scope;
    NetworkKit::DocumentItem m_document;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevron;
};
