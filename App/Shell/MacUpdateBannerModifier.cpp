/*
 * Shows the update banner along the bottom edge of a content widget and keeps it in step with the
 * checker's offered update. The first check starts when the content is first shown, or at once if
 * it is already visible; later checks run when the application becomes active again. Each
 * availableUpdateChanged runs syncBanner, which slides away a banner whose update is gone or
 * different and brings in a new one. The event filter keeps the banner's geometry and stacking
 * right while the content resizes or gains children.
 */
#include "App/Shell/MacUpdateBannerModifier.h"

#include "App/Shell/MacUpdateBanner.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

namespace {
// 0 while reduced motion is on: the banner then appears and goes at once.
int animationDuration() {
    return DesignKit::Motion::standard().durationMs();
}
} // namespace

MacUpdateBannerModifier::MacUpdateBannerModifier(QWidget* content)
    : QObject(content), m_content(content), m_checker(new MacUpdateChecker(this)),
      m_lastState(QGuiApplication::applicationState()) {
    // The filter is the only way Show, Resize, LayoutRequest and ChildAdded on the content reach
    // this object.
    content->installEventFilter(this);
    connect(m_checker, &MacUpdateChecker::availableUpdateChanged, this, &MacUpdateBannerModifier::syncBanner);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &MacUpdateBannerModifier::onApplicationStateChanged);
    // Content that is already visible sends no further Show, so the first check starts here;
    // setting m_shown stops the filter from starting a second one.
    if (content->isVisible()) {
        m_shown = true;
        // The lambda captures only the checker; the handle passes its stop token to check().
        m_firstCheck.start([checker = m_checker](std::stop_token st) { return checker->check(st); });
    }
}

MacUpdateBannerModifier::~MacUpdateBannerModifier() = default;

bool MacUpdateBannerModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content) {
        // Only the first Show starts a check; later hide and show cycles do not.
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            m_firstCheck.start([checker = m_checker](std::stop_token st) { return checker->check(st); });
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            // The banner's height can depend on the width, so the whole geometry is recomputed and
            // not just moved.
            if (m_banner) {
                m_banner->setGeometry(shownGeometry());
                m_banner->raise();
            }
        } else if (event->type() == QEvent::ChildAdded && m_banner) {
            m_banner->raise(); // stay above content added later
        }
    }
    return QObject::eventFilter(watched, event);
}

void MacUpdateBannerModifier::onApplicationStateChanged(Qt::ApplicationState state) {
    // Repeated reports of the same state are ignored; only a change into Active starts a check.
    const bool changed = state != m_lastState;
    m_lastState = state;
    if (!changed || state != Qt::ApplicationActive)
        return;
    // Not tied to the content: it finishes on its own, and the checker guards itself.
    m_checker->check();
}

QRect MacUpdateBannerModifier::shownGeometry() const {
    // heightForWidth gives -1 when the banner has no width-dependent height, and then the size
    // hint is used. Example: content 800×600 with a 44-pixel banner gives QRect(0, 556, 800, 44).
    const int height = m_banner ? m_banner->heightForWidth(m_content->width()) : -1;
    const int h = height > 0 ? height : (m_banner ? m_banner->sizeHint().height() : 0);
    return QRect(0, m_content->height() - h, m_content->width(), h);
}

void MacUpdateBannerModifier::syncBanner() {
    const std::optional<MacAppcast>& update = m_checker->availableUpdate();
    // The old banner is detached from m_banner before it animates out, so the code below sees no
    // banner and can bring in a new one while the old one is still sliding away.
    if (m_banner && (!update || m_banner->update() != *update)) {
        MacUpdateBanner* leaving = m_banner;
        m_banner.clear();
        animateOut(leaving);
    }
    // The same update is already on screen, or nothing is offered.
    if (!update || m_banner)
        return;

    auto* banner = new MacUpdateBanner(
        *update,
        [checker = QPointer<MacUpdateChecker>(m_checker)] {
            if (checker)
                checker->dismiss();
        },
        m_content);
    m_banner = banner;
    // The final geometry is set before showing, so the banner is already in place if there is no
    // animation.
    const QRect target = shownGeometry();
    banner->setGeometry(target);
    banner->show();
    banner->raise();

    const int duration = animationDuration();
    if (duration == 0)
        return;
    // The opacity starts at 0 so the banner does not flash at full opacity before the first
    // animation frame.
    auto* opacity = new QGraphicsOpacityEffect(banner);
    opacity->setOpacity(0);
    banner->setGraphicsEffect(opacity);
    // Parented to the banner, the group goes with it; DeleteWhenStopped frees it once it finishes.
    auto* group = new QParallelAnimationGroup(banner);
    auto* slide = new QPropertyAnimation(banner, "pos", group);
    slide->setDuration(duration);
    // The slide starts just below the content's bottom edge. Example: for a 600-pixel-high content
    // it runs from y 600 to y 556.
    slide->setStartValue(QPoint(0, m_content->height()));
    slide->setEndValue(target.topLeft());
    slide->setEasingCurve(DesignKit::Motion::standard().easing());
    auto* fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(duration);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Removing the effect after the fade-in deletes it, so the banner is no longer drawn through
    // an opacity effect.
    connect(group, &QAbstractAnimation::finished, banner, [banner] { banner->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MacUpdateBannerModifier::animateOut(MacUpdateBanner* banner) {
    const int duration = animationDuration();
    if (duration == 0) {
        banner->hide();
        banner->deleteLater();
        return;
    }
    // Disabled so its buttons take no clicks while it leaves.
    banner->setEnabled(false);
    auto* opacity = new QGraphicsOpacityEffect(banner);
    banner->setGraphicsEffect(opacity);
    auto* group = new QParallelAnimationGroup(banner);
    auto* slide = new QPropertyAnimation(banner, "pos", group);
    slide->setDuration(duration);
    // Without a start value the slide begins at the current position and drops below the bottom
    // edge, keeping x.
    slide->setEndValue(QPoint(banner->x(), m_content->height()));
    slide->setEasingCurve(DesignKit::Motion::standard().easing());
    auto* fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(duration);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Deleting the banner also deletes the group and effect parented to it.
    connect(group, &QAbstractAnimation::finished, banner, &QObject::deleteLater);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
