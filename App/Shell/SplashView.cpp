/*
 * Draws the launch splash and manages its lifetime over the app's root content. SplashView
 * animates its revealProgress property from 0 to 1 once, on its first show, and paints a brand
 * gradient with the logo, wordmark and tagline, scaled and faded by that progress.
 * RootSplashContainer takes the content as a child, stacks a SplashView above it and keeps both
 * the size of its whole rect. After the minimum display time, it fades the splash's opacity to
 * zero, emits splashHidden, and deletes the splash once the fade ends, after which splash()
 * returns null.
 */
#include "App/Shell/SplashView.h"

#include "DesignKit/BrandMark.h"
#include "DesignKit/Color.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Tokens.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>

namespace {
const QString kWordmark = QStringLiteral("Kestrovanthel");
const QString kTagline = QStringLiteral("learning made easier");
} // namespace

SplashView::SplashView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    // One accessibility element for the whole splash.
    setAccessibleName(kWordmark + QStringLiteral(", ") + kTagline);
    // The paint event fills every pixel with the gradient, so Qt can skip clearing the background
    // before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashView::setRevealProgress(double p) {
    // The value is stored unclamped; paintEvent clamps it itself, to 1.2 for the scale and to 1
    // for the opacity, so a value past 1 still has an effect.
    m_progress = p;
    update();
}

void SplashView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The reveal plays once per splash; a later show after a hide keeps whatever progress was
    // reached.
    if (m_revealed) return;
    m_revealed = true;
    // With reduced motion the splash appears at full size and opacity at once, and no animation
    // object is made.
    if (DesignKit::ReducedMotion::isOn()) {
        setRevealProgress(1);
        return;
    }
    auto* anim = new QPropertyAnimation(this, "revealProgress", this);
    DesignKit::Motion::apply(anim, DesignKit::Motion::bouncy());
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // The animation is the timer's context, so the delayed start is dropped if the splash and its
    // child animation are destroyed within the 50 ms; DeleteWhenStopped frees the animation when
    // it ends.
    QTimer::singleShot(50, anim, [anim] { anim->start(QAbstractAnimation::DeleteWhenStopped); });
}

void SplashView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(rect().topLeft(), rect().bottomRight());
    bg.setColorAt(0, DesignKit::Color::brandPrimary(this));
    bg.setColorAt(1, DesignKit::Color::brandSecondary(this));
    p.fillRect(rect(), bg);

    // Foreground: logo (116), 20 apart from the texts, texts 6 apart.
    const QFont titleFont = [] {
        QFont f = DesignKit::AppFont::largeTitle();
        f.setWeight(QFont::Bold);
        return f;
    }();
    QFont taglineFont = DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline);
    taglineFont.setItalic(true);
    const QFontMetricsF tm(titleFont), gm(taglineFont);
    const double logo = 116;
    // Height of the whole stack, used to centre it vertically: with a 40-high title and a 20-high
    // tagline, 116 + 20 + 40 + 6 + 20 = 202, so the logo's top sits 101 above the centre.
    const double total = logo + 20 + tm.height() + 6 + gm.height();
    const QPointF centre = QRectF(rect()).center();

    p.save();
    // Progress 0 gives 0.92 and 1 gives 1.0; a value up to the 1.2 limit grows the content to at
    // most 1.016.
    const double scale = 0.92 + 0.08 * std::clamp(m_progress, 0.0, 1.2);
    // Translating to the centre, scaling, and translating back scales about the centre, so the
    // content grows in place instead of from the top-left corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.setOpacity(std::clamp(m_progress, 0.0, 1.0));
    double y = centre.y() - total / 2;
    const QImage img = DesignKit::BrandMark::logoImage(int(logo), devicePixelRatioF());
    const QRectF logoRect(centre.x() - logo / 2, y, logo, logo);
    QPainterPath clip;
    // Corner radius is 0.224 of the side, about 26 for the 116 logo.
    clip.addRoundedRect(logoRect, 0.224 * logo, 0.224 * logo);
    // The inner save and restore limit the rounded clip to the logo; the texts below are drawn
    // without it.
    p.save();
    p.setClipPath(clip);
    p.drawImage(logoRect, img);
    p.restore();
    y += logo + 20;
    p.setPen(Qt::white);
    p.setFont(titleFont);
    p.drawText(QRectF(0, y, width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter, kWordmark);
    y += tm.height() + 6;
    p.setFont(taglineFont);
    // White at alpha 216 of 255, multiplied by the painter's overall reveal opacity.
    p.setPen(QColor(255, 255, 255, int(0.85 * 255)));
    p.drawText(QRectF(0, y, width(), gm.height()), Qt::AlignHCenter | Qt::AlignVCenter, kTagline);
    p.restore();
}

RootSplashContainer::RootSplashContainer(QWidget* content, std::chrono::milliseconds minimumDisplay, QWidget* parent)
    : QWidget(parent), m_content(content), m_splash(new SplashView(this)) {
    // The container becomes the content's parent; the splash, created in the initializer, is
    // raised so it stays above the content.
    content->setParent(this);
    m_splash->raise();
    QPointer<RootSplashContainer> self(this);
    // hideSplash runs once the minimum display time has passed; with the container as the timer's
    // context, the call is dropped if the container is destroyed first.
    QTimer::singleShot(minimumDisplay, this, [this] { hideSplash(); });
}

RootSplashContainer::~RootSplashContainer() = default;

void RootSplashContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both children cover the whole container; m_splash is null once the fade has removed it, so
    // only the content is resized then.
    m_content->setGeometry(rect());
    if (m_splash) m_splash->setGeometry(rect());
}

void RootSplashContainer::hideSplash() {
    // Guards against a second call; splashVisible() turns false as soon as the fade starts, not
    // when it ends.
    if (!m_splashVisible) return;
    m_splashVisible = false;
    // The fade runs even with reduced motion (only the reveal is skipped then).
    auto* effect = new QGraphicsOpacityEffect(m_splash);
    m_splash->setGraphicsEffect(effect);
    // The effect and the animation are children of the splash, so deleting the splash frees them
    // too.
    auto* fade = new QPropertyAnimation(effect, "opacity", m_splash);
    fade->setDuration(450);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    SplashView* splash = m_splash;
    // The splash is captured by value so the lambda deletes the widget that was faded; deleteLater
    // removes it on a later pass of the event loop.
    connect(fade, &QPropertyAnimation::finished, this, [this, splash] {
        splash->deleteLater();
        m_splash = nullptr;
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // splashHidden is emitted when the fade starts, 450 ms before the splash widget is deleted.
    Q_EMIT splashHidden();
}
