#pragma once
// A titled notes card: a header (brand-coloured symbol, then the title) above the content, in a
// card (padding 16, radius 12) with a 1-point separator border. The header is one accessibility
// element, a heading read by its title; the symbol is not announced.
#include "DesignKit/Card.h"

class QLabel;

class NotesSection : public DesignKit::Card {
    Q_OBJECT
public:
    // Takes ownership of `content` (may be null).
    NotesSection(const QString& title, const QString& systemImage, QWidget* content,
                 QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }
    QWidget* header() const { return m_header; }
    QWidget* sectionContent() const { return m_sectionContent; }

protected:
    void changeEvent(QEvent* event) override;

private:
    static QWidget* buildBody(NotesSection* self, const QString& title, QWidget* content);
    void refreshColours();

    QString m_title;
    QString m_systemImage;
    QWidget* m_header = nullptr;
    QLabel* m_symbol = nullptr;
    QWidget* m_sectionContent = nullptr;
};
