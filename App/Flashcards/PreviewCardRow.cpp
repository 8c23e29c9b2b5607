/*
 * Builds one sample-card row as a column: a top line with the flag symbol beside the bold term,
 * then the definition, then the flag reason. The symbol and reason exist only when the card has
 * them, so their pointers stay null otherwise. Colours are set once at the end of construction and
 * again on every palette change, so the flag pixmap, the secondary definition and the
 * danger-coloured reason follow the appearance.
 */
#include "App/Flashcards/PreviewCardRow.h"

#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DesignKit;

namespace {

QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = DesignKit::plainLabel(text, font, parent, DesignKit::LabelWrap::yes);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Caps a wrapped label at `lines` lines of its font.
void limitLines(QLabel* label, int lines) {
    // The cap is line spacing times lines plus 2 pixels; with a 15-pixel line spacing and 3 lines
    // that is 47 pixels, and text past it is cut off.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

} // namespace

PreviewCardRow::PreviewCardRow(NetworkKit::ImportPreviewCard card, QWidget* parent)
    : QWidget(parent), m_card(std::move(card)) {
    setObjectName(QStringLiteral("previewCardRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    const QFont termFont = AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold);
    if (m_card.flagged) {
        m_flag = new QLabel(this);
        m_flag->setObjectName(QStringLiteral("flagSymbol"));
        m_flag->setAccessibleName(tr("Flagged"));
        m_flag->setToolTip(tr("Flagged"));
        // A square as tall as one line of the term's font, aligned to the top, so it sits level
        // with the term's first line.
        const int side = QFontMetrics(termFont).height();
        m_flag->setFixedSize(side, side);
        top->addWidget(m_flag, 0, Qt::AlignTop);
    }
    m_term = selectableLabel(m_card.term, termFont, this);
    m_term->setObjectName(QStringLiteral("term"));
    top->addWidget(m_term, 1);
    column->addLayout(top);

    m_definition = selectableLabel(m_card.definition, AppFont::footnote(), this);
    m_definition->setObjectName(QStringLiteral("definition"));
    limitLines(m_definition, 3);
    column->addWidget(m_definition);

    if (m_card.flagReason) {
        m_reason = selectableLabel(*m_card.flagReason, AppFont::caption(), this);
        m_reason->setObjectName(QStringLiteral("flagReason"));
        column->addWidget(m_reason);
    }
    applyColours();
}

void PreviewCardRow::applyColours() {
    const QColor danger = Color::danger(this);
    if (m_flag) {
        // The pixmap is drawn at the label's fixed side and the device pixel ratio, and is drawn
        // again on each palette change because the danger colour can change.
        const int side = m_flag->width();
        m_flag->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.shield.fill"), QSize(side, side),
                                          danger, devicePixelRatioF()));
    }
    QPalette secondary = m_definition->palette();
    secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    m_definition->setPalette(secondary);
    if (m_reason) {
        QPalette p = m_reason->palette();
        p.setColor(QPalette::WindowText, danger);
        m_reason->setPalette(p);
    }
}

void PreviewCardRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyColours changes only the child labels' palettes, so it does not raise another
    // PaletteChange on the row itself.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}
