/*
 * Builds the notes card. The constructor hands spacing and radius tokens to Card and adds a body
 * column. That column holds a header row (symbol, then a wrapping headline title) and the optional
 * content. refreshColours sizes the symbol to the subheadline line height and paints it and the
 * border in palette colours. changeEvent reruns it on each palette change, so switching between
 * light and dark repaints both.
 */
#include "App/Text/NotesSection.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DesignKit;

NotesSection::NotesSection(const QString& title, const QString& systemImage, QWidget* content,
                           QWidget* parent)
    : Card(nullptr, Spacing::lg, Radius::md, false, parent), m_title(title), m_systemImage(systemImage) {
    // buildBody sets m_symbol, which refreshColours below dereferences, so this order must hold.
    layout()->addWidget(buildBody(this, title, content));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refreshColours();
}

QWidget* NotesSection::buildBody(NotesSection* self, const QString& title, QWidget* content) {
    // Created without a parent. Adding it to the card's layout makes the card its parent and
    // owner.
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Spacing::sm));

    auto* header = new QWidget(body);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Spacing::xs));
    auto* symbol = new QLabel(header);
    Accessibility::hide(symbol);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(AppFont::headline());
    titleLabel->setWordWrap(true);
    row->addWidget(titleLabel, 1, Qt::AlignVCenter);
    // Set on the whole row, so the symbol and title are read as one heading named by the title.
    Accessibility::markHeading(header, title);
    column->addWidget(header);

    if (content)
        column->addWidget(content);
    // The pointers are stored only after every widget exists, through `self` because this helper
    // is static.
    self->m_header = header;
    self->m_symbol = symbol;
    self->m_sectionContent = content;
    return body;
}

void NotesSection::refreshColours() {
    setBorderColor(Color::separator(this));
    // The symbol is square, as tall as one subheadline line, so it lines up with the title.
    const int side = QFontMetrics(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold)).height();
    m_symbol->setFixedSize(side, side);
    m_symbol->setPixmap(
        Symbols::pixmap(m_systemImage, QSize(side, side), Color::brandPrimary(this), devicePixelRatioF()));
}

void NotesSection::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    // Palette changes that arrive before buildBody has set m_symbol are ignored.
    if (event->type() == QEvent::PaletteChange && m_symbol)
        refreshColours();
}
