/*
 * Builds a scrolling page whose body centres one column, at most 640 pixels wide, that holds the
 * calendar feed section. The body fills its background from its own palette. refreshColours()
 * therefore copies the grouped background into that palette's window colour, once at the end of
 * construction and again after every palette change.
 */
#include "App/Shell/SettingsStandIn.h"

#include "App/Planning/CalendarFeedSection.h"
#include "DesignKit/Color.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsStandIn::SettingsStandIn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsStandIn"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_body->setAutoFillBackground(true);
    auto* centre = new QHBoxLayout(m_body);
    centre->setContentsMargins(20, 24, 20, 24);
    auto* column = new QWidget(m_body);
    column->setMaximumWidth(640);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new CalendarFeedSection(nullptr, column);
    columnLayout->addWidget(m_calendar);
    columnLayout->addStretch(1);
    centre->addStretch(1);
    // A stretch factor of 100 against 1 on each side gives the column nearly all spare width up to
    // its 640-pixel cap. Past the cap, the two side stretches share what is left, which keeps the
    // column centred.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(m_body);
    layout->addWidget(scroll);
    refreshColours();
}

void SettingsStandIn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void SettingsStandIn::refreshColours() {
    // Returns early if a palette change arrives before the constructor has created the body.
    if (!m_body)
        return;
    QPalette pal = m_body->palette();
    pal.setColor(QPalette::Window, DesignKit::Color::groupedBackground(this));
    m_body->setPalette(pal);
}
