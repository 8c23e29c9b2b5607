/*
 * Places its sections one under another itself and caches measured heights at two levels.
 * m_heights keeps, per section, up to kRemembered (width, height) pairs; m_totals keeps the
 * column's summed height per width. The event filter drops a section's entry when it relays out,
 * shows or hides, and any change empties m_totals, so only changed sections are measured again.
 * heightForWidth and place both read sectionHeight, so a pass at a width already seen measures
 * nothing.
 */
#include "App/Planning/SectionColumn.h"

#include <QEvent>

namespace {
int remembered(const QList<QPair<int, int>>& heights, int width) {
    // Searched newest first; -1 means nothing is remembered for this width.
    for (qsizetype i = heights.size() - 1; i >= 0; --i)
        if (heights.at(i).first == width)
            return heights.at(i).second;
    return -1;
}
void remember(QList<QPair<int, int>>& heights, int width, int height, int most) {
    // Once `most` pairs are held the oldest width goes first: with four cached, a fifth width
    // evicts the earliest.
    if (heights.size() >= most)
        heights.removeFirst();
    heights.append({width, height});
}
} // namespace

SectionColumn::SectionColumn(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes enclosing layouts and scroll areas ask heightForWidth rather than relying on sizeHint
    // alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SectionColumn::~SectionColumn() {
    // The sections go with the column's base: nothing of theirs may reach it after this.
    for (QWidget* section : sections()) {
        section->removeEventFilter(this);
        disconnect(section, nullptr, this, nullptr);
    }
}

void SectionColumn::addSection(QWidget* section) {
    section->setParent(this);
    m_sections.append(section);
    watch(section);
    changed();
}

void SectionColumn::setClosingSection(QWidget* section) {
    if (m_closing) {
        m_heights.remove(m_closing);
        // The previous closing section is deleted later; its destroyed handler then clears what
        // remains of it.
        m_closing->deleteLater();
    }
    section->setParent(this);
    m_closing = section;
    watch(section);
    changed();
}

QList<QWidget*> SectionColumn::sections() const {
    QList<QWidget*> all = m_sections;
    if (m_closing)
        all.append(m_closing);
    return all;
}

void SectionColumn::watch(QWidget* section) {
    section->installEventFilter(this);
    // A section deleted from outside is forgotten everywhere; m_closing, a QPointer, clears
    // itself.
    connect(section, &QObject::destroyed, this, [this, section] {
        m_sections.removeOne(section);
        m_heights.remove(section);
        m_totals.clear();
    });
    // A child added to a visible parent stays hidden until shown; sections hidden on purpose keep
    // that explicit state and stay hidden.
    if (isVisible() && section->isHidden() && !section->testAttribute(Qt::WA_WState_ExplicitShowHide))
        section->show();
}

int SectionColumn::sectionHeight(QWidget* section, int width) const {
    // operator[] creates an empty list for a section measured the first time.
    Heights& heights = m_heights[section];
    int height = remembered(heights, width);
    if (height < 0) {
        height = section->hasHeightForWidth() ? section->heightForWidth(width) : section->sizeHint().height();
        // Never shorter than the section's minimum size hint.
        height = std::max(height, section->minimumSizeHint().height());
        remember(heights, width, height, kRemembered);
    }
    return height;
}

int SectionColumn::heightForWidth(int width) const {
    if (const int known = remembered(m_totals, width); known >= 0)
        return known;
    int total = 0;
    bool first = true;
    for (QWidget* section : sections()) {
        if (section->isHidden())
            continue;
        // Spacing only between visible sections: three of height 100 with spacing 8 total 316.
        total += sectionHeight(section, width) + (first ? 0 : m_spacing);
        first = false;
    }
    remember(m_totals, width, total, kRemembered);
    return total;
}

QSize SectionColumn::sizeHint() const {
    // Measured at the width it has (a list is as tall as its width makes it); before it has one,
    // at the widest it may take.
    int width = this->width();
    // Before the first resize, or at zero width, it measures at the maximum width, or 640 when no
    // maximum is set.
    if (!testAttribute(Qt::WA_Resized) || width <= 0)
        width = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 640;
    return {width, heightForWidth(width)};
}

QSize SectionColumn::minimumSizeHint() const {
    // Zero, so the column never forces its parent larger through the minimum hint.
    return {0, 0};
}

void SectionColumn::changed() {
    m_totals.clear();
    updateGeometry();
    // Hidden, it only invalidates; resizeEvent places the sections once it is sized.
    if (isVisible())
        place();
}

bool SectionColumn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest: // something inside the section changed its size
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        m_heights.remove(static_cast<QWidget*>(watched));
        m_totals.clear();
        break;
    default:
        break;
    }
    // Returns false so every section still receives its own events.
    return false;
}

bool SectionColumn::event(QEvent* event) {
    // A section that has laid itself out again asks its parent (this) for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        m_totals.clear();
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SectionColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SectionColumn::place() {
    const int width = this->width();
    int y = 0;
    for (QWidget* section : sections()) {
        if (section->isHidden())
            continue;
        const int height = sectionHeight(section, width);
        const QRect geometry(0, y, width, height);
        if (section->geometry() != geometry)
            section->setGeometry(geometry);
        // Advances past the section and the gap, matching the sum in heightForWidth.
        y += height + m_spacing;
    }
}
