/*
 * A capsule-shaped tool button that opens its menu at once, listing every case of PlaybackSpeed as
 * a checkable action in an exclusive group. Choosing an action emits changed(), but m_speed
 * changes only through setSpeed(). render() then re-checks the action for m_speed. Painting is
 * fully custom: a translucent highlight fill, a focus ring and centred text.
 */
#include "App/Reading/PlaybackSpeedControl.h"

#include "DesignKit/Tokens.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

using StudyKit::PlaybackSpeed;

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 6;
const QString kTitle = QStringLiteral("Playback speed");
} // namespace

PlaybackSpeedControl::PlaybackSpeedControl(PlaybackSpeed speed, QWidget* parent)
    : QToolButton(parent), m_speed(speed), m_menu(new QMenu(kTitle, this)), m_group(new QActionGroup(this)) {
    m_group->setExclusive(true);
    m_menu->addSection(kTitle);
    for (const PlaybackSpeed s : PlaybackSpeed::allCases()) {
        QAction* action = m_menu->addAction(s.shortLabel());
        action->setCheckable(true);
        action->setData(s.rawValue());
        action->setStatusTip(s.accessibilityLabel());
        action->setWhatsThis(s.accessibilityLabel());
        m_group->addAction(action);
        // The exclusive group has already checked the triggered action. If the owner did not call
        // setSpeed() in response, render() moves the check back to the previous m_speed.
        connect(action, &QAction::triggered, this, [this, s] {
            Q_EMIT changed(s);
            render(); // the owner decides; show what it set
        });
    }
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(kTitle);
    setAccessibleName(kTitle);
    setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline, QFont::DemiBold));
    render();
}

void PlaybackSpeedControl::setSpeed(PlaybackSpeed speed) {
    m_speed = speed;
    render();
}

// The action is matched by comparing its stored data with the speed's raw value. It returns
// nullptr when no action matches, and render() then checks nothing.
QAction* PlaybackSpeedControl::actionFor(PlaybackSpeed speed) const {
    for (QAction* a : m_group->actions())
        if (a->data().toDouble() == speed.rawValue())
            return a;
    return nullptr;
}

void PlaybackSpeedControl::render() {
    setText(m_speed.shortLabel());
    setAccessibleDescription(m_speed.accessibilityLabel());
    if (QAction* a = actionFor(m_speed))
        a->setChecked(true);
    updateGeometry();
    update();
}

QSize PlaybackSpeedControl::sizeHint() const {
    const QFontMetrics fm(font());
    // The hint is the label's width plus 24 and the font height plus 12. Because minimumSizeHint()
    // equals it and the policy is Fixed, the capsule resizes with each label.
    return {fm.horizontalAdvance(m_speed.shortLabel()) + 2 * kPadX, fm.height() + 2 * kPadY};
}

void PlaybackSpeedControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QToolButton::changeEvent(event);
}

void PlaybackSpeedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = palette().color(QPalette::Highlight);
    QColor fill = tint;
    // The fill's alpha is 0.24 while pressed, 0.18 on hover and 0.12 otherwise.
    fill.setAlphaF(isDown() ? 0.24 : underMouse() ? 0.18 : 0.12);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A corner radius of half the height makes the ends fully round.
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        QPen ring(tint, 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p.setPen(isEnabled() ? tint : palette().color(QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
