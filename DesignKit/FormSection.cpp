/*
 * Builds a settings section as a column of a header label, a rounded group of rows and a footer
 * label, and provides two row controls: a switch and a button row. addRow and insertRow reparent
 * rows into the group's vertical layout, give rows with no margins a default inset and reveal the
 * group; clearRows deletes them and hides it again. FormGroup paints the background and one
 * hairline between each pair of visible rows, reading the same layout. restyle recolours the
 * header, the footer and the value labels in rows with the secondary foreground; it runs on
 * construction, on each row change and on palette changes.
 */
#include "DesignKit/FormSection.h"

#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One leading inset shared by row margins, header and footer margins, the hairlines' start and the
// button row's icon, so they all line up.
constexpr int kRowInset = 16;

// The rounded group: the surface colour under the rows and a hairline between neighbours.
class FormGroup : public QWidget {
public:
    using QWidget::QWidget;
    // Set by FormSection right after construction; paintEvent dereferences it, so a group must not
    // be painted before it is set.
    QVBoxLayout* rows = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), DesignKit::Radius::sm + 2, DesignKit::Radius::sm + 2);
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
        // Antialiasing is turned off for the hairlines so a 1 px line falls on one pixel row
        // instead of blurring over two.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(DesignKit::Color::separator(this), 1));
        QWidget* previous = nullptr;
        for (int i = 0; i < rows->count(); ++i) {
            QWidget* w = rows->itemAt(i)->widget();
            // Hidden rows and non-widget items are skipped, so a hidden row never leaves two
            // hairlines next to each other.
            if (!w || w->isHidden())
                continue;
            if (previous) {
                // Midpoint of the gap between neighbours: with a previous bottom of 40 and a next
                // top of 42 (1 px spacing), (40 + 42 + 1) / 2 = 41, the gap pixel itself.
                const int y = (previous->geometry().bottom() + w->geometry().top() + 1) / 2;
                // Starts at the row inset and runs to the trailing edge, under the row text rather
                // than the full width.
                p.drawLine(kRowInset, y, width(), y);
            }
            previous = w;
        }
    }
};

} // namespace

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_header = new QLabel(header, this);
    m_header->setObjectName(QStringLiteral("formSectionHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(kRowInset, 0, kRowInset, 0);
    // An empty header is hidden, so the column keeps no empty line or spacing for it.
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);

    auto* group = new FormGroup(this);
    group->setObjectName(QStringLiteral("formSectionGroup"));
    group->rows = new QVBoxLayout(group);
    // 2 px of padding at the top and bottom of the group, and 1 px between rows, where the
    // hairline is drawn.
    group->rows->setContentsMargins(0, 2, 0, 2);
    group->rows->setSpacing(1);
    m_group = group;
    m_rows = group->rows;
    // The group starts hidden and only shows once a row arrives, so an empty section draws no
    // empty rounded box.
    m_group->hide();
    column->addWidget(m_group);

    m_footer = new QLabel(footer, this);
    m_footer->setObjectName(QStringLiteral("formSectionFooter"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(kRowInset, 0, kRowInset, 0);
    m_footer->setVisible(!footer.isEmpty());
    column->addWidget(m_footer);
    restyle();
}

void FormSection::addRow(QWidget* row) {
    row->setParent(m_group);
    // Only rows whose margins are all zero get the default 16/8 inset; a row that set its own
    // margins, such as one from makeValueRow, keeps them.
    if (row->contentsMargins().isNull())
        row->setContentsMargins(kRowInset, 8, kRowInset, 8);
    m_rows->addWidget(row);
    // Qt hides a widget when its parent changes, so the row has to be shown again explicitly.
    row->show();
    // Recolours the new row's value labels to match the section.
    restyle();
    m_group->show();
    // Repaints the group so the hairlines match the new set of rows.
    m_group->update();
}

void FormSection::insertRow(int index, QWidget* row) {
    row->setParent(m_group);
    if (row->contentsMargins().isNull())
        row->setContentsMargins(kRowInset, 8, kRowInset, 8);
    // A negative index or one past the end appends; an index equal to count also appends.
    m_rows->insertWidget(index < 0 || index > m_rows->count() ? m_rows->count() : index, row);
    row->show();
    restyle();
    m_group->show();
    m_group->update();
}

void FormSection::clearRows() {
    // takeAt returns null once the layout is empty, which ends the loop; each row widget and its
    // layout item are deleted.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_group->hide();
}

QList<QWidget*> FormSection::rows() const {
    QList<QWidget*> out;
    // Items that hold no widget (spacers, nested layouts) are left out of the list.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out << w;
    return out;
}

void FormSection::setHeader(const QString& header) {
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());
}

void FormSection::setFooter(const QString& footer) {
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

QWidget* FormSection::makeValueRow(const QString& title, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kRowInset, 10, kRowInset, 10);
    auto* t = new QLabel(title, row);
    t->setTextFormat(Qt::PlainText);
    t->setObjectName(QStringLiteral("rowTitle"));
    auto* v = new QLabel(value, row);
    v->setTextFormat(Qt::PlainText);
    v->setObjectName(QStringLiteral("rowValue"));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = v->palette();
    // The value starts in the secondary colour of the row's own palette; once the row sits in a
    // section, restyle sets it from the section's palette instead.
    pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(row->palette()));
    v->setPalette(pal);
    line->addWidget(t);
    line->addStretch(1);
    line->addWidget(v);
    // Screen readers get both parts in one name, for example "Language: English".
    row->setAccessibleName(title + QStringLiteral(": ") + value);
    return row;
}

void FormSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change (such as a light/dark switch) recomputes the secondary colour and reapplies
    // it along with the fonts.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void FormSection::restyle() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    for (QLabel* l : {m_header, m_footer}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, secondary);
        l->setPalette(pal);
    }
    // Secondary texts inside the rows (values, answers) follow the section's appearance.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("rowValue") || l->objectName() == QLatin1String("answer")) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, secondary);
            l->setPalette(pal);
        }
    // Fonts are set again on each restyle, together with the colours.
    m_header->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
    m_footer->setFont(DesignKit::AppFont::footnote());
}

namespace {
constexpr int kSwitchRingRoom = 3; // between the switch's pill and its edges
} // namespace

FormSwitch::FormSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    // Checkable, so each click or Space press toggles the checked state and the pill follows it.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

QSize FormSwitch::sizeHint() const {
    const QFontMetrics fm(font());
    // Room round the pill for its focus ring (2 px out, 2 px wide).
    return {fm.horizontalAdvance(text()) + 72 + kSwitchRingRoom, std::max(fm.height(), 26) + 2 * kSwitchRingRoom};
}

void FormSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor textColour =
        palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    p.setPen(textColour);
    // A 44x26 pill at the trailing end, kSwitchRingRoom px in from the edge and centred
    // vertically.
    const QRectF pill(width() - 44 - kSwitchRingRoom, (height() - 26) / 2.0, 44, 26);
    // The title is confined to the space left of the pill minus an 8 px gap.
    p.drawText(QRectF(0, 0, pill.left() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());

    QColor track =
        isChecked() ? DesignKit::Color::brandPrimary(this) : DesignKit::Color::surfaceTertiary(this);
    if (!enabled)
        track.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(pill, 13, 13);
    const double knob = 22;
    // The 22 px knob sits 2 px inside the pill, at the trailing end when checked and the leading
    // end when not.
    const double x = isChecked() ? pill.right() - knob - 2 : pill.left() + 2;
    QColor knobColour(Qt::white);
    if (!enabled)
        knobColour.setAlphaF(0.8);
    p.setBrush(knobColour);
    p.drawEllipse(QRectF(x, pill.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The ring is 2 px outside the pill with a 2 px pen, so it reaches 3 px out, exactly
        // kSwitchRingRoom; its radius grows from 13 to 15 to stay concentric.
        p.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 15, 15);
    }
}

FormButtonRow::FormButtonRow(const QString& symbol, const QString& title, Trailing trailing, bool destructive,
                             QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_trailing(trailing), m_destructive(destructive) {
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Stretches across the group's width but keeps its hint height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContentsMargins(0, 0, 0, 0);
}

QSize FormButtonRow::sizeHint() const {
    const QFontMetrics fm(font());
    // Height is the font height plus 20, at least 42.
    return {fm.horizontalAdvance(text()) + 90, std::max(fm.height() + 20, 42)};
}

void FormButtonRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // A wash of the text colour while hovered (5 %) or pressed (10 %), only when enabled.
    if ((m_hovered || isDown()) && enabled) {
        QColor wash = palette().color(QPalette::WindowText);
        wash.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), wash);
    }
    // Destructive rows draw both the icon and the title in the danger colour; other rows use the
    // brand colour for the icon and normal text for the title.
    QColor tint = m_destructive ? DesignKit::Color::danger(this) : DesignKit::Color::brandPrimary(this);
    QColor textColour =
        m_destructive ? DesignKit::Color::danger(this) : palette().color(QPalette::WindowText);
    if (!enabled) {
        tint.setAlphaF(0.4);
        textColour.setAlphaF(0.4);
    }
    const int iconSize = 18;
    DesignKit::Symbols::paint(p, m_symbol, QRectF(kRowInset, (height() - iconSize) / 2.0, iconSize, iconSize),
                              tint);
    p.setPen(textColour);
    // The title starts 12 px after the icon.
    p.drawText(QRectF(kRowInset + iconSize + 12, 0, width() - 90, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    if (m_trailing != Trailing::none) {
        const QString trailing = m_trailing == Trailing::chevron ? QStringLiteral("chevron.right")
                                                                 : QStringLiteral("arrow.up.right");
        QColor muted = DesignKit::Color::secondaryForeground(palette());
        if (!enabled)
            muted.setAlphaF(0.3);
        DesignKit::Symbols::paint(p, trailing,
                                  QRectF(width() - kRowInset - 12, (height() - 12) / 2.0, 12, 12), muted);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
}

void FormButtonRow::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click an enabled row directly; every other key, Space included, goes to
    // QAbstractButton's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FormButtonRow::enterEvent(QEnterEvent* event) {
    // The hover state is tracked here by enter and leave events and read by paintEvent for the
    // wash, so each change repaints.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FormButtonRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
