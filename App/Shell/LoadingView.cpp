/*
 * Shows a spinner and "Loading…", and reveals a slow-load hint once the view has stayed visible
 * for m_delay. showEvent starts a single wait task, hideEvent cancels it, and render maps
 * m_showSlowHint to the hint's visibility. A view that is hidden before the delay ends starts the
 * full wait again when shown; once the hint has appeared, it stays.
 */
#include "App/Shell/LoadingView.h"

#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>


LoadingView::LoadingView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    auto* spinner = new ActivitySpinner(this);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Loading…"), this);
    label->setObjectName(QStringLiteral("loadingLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    m_hint = new QLabel(QStringLiteral("This is taking longer than usual — still working…"), this);
    m_hint->setObjectName(QStringLiteral("slowHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setFont(DesignKit::AppFont::footnote());
    m_hint->setContentsMargins(32, 0, 32, 0);
    layout->addWidget(m_hint);
    layout->addStretch();
    // Both labels take the secondary foreground derived from the view's palette at construction
    // time.
    for (QLabel* l : {label, m_hint}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
        l->setPalette(pal);
    }
    // Hides the hint at first, since m_showSlowHint starts false.
    render();
}

void LoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Prevents a second wait on repeated shows and a second fade once the hint is already up.
    if (m_showSlowHint || m_wait.isRunning()) return;
    // The coroutine can resume after the view is gone, so it reaches the view through a QPointer;
    // the delay is copied, so later setSlowHintDelay calls do not change a wait already running.
    QPointer<LoadingView> self(this);
    const auto delay = m_delay;
    m_wait.start([self, delay](std::stop_token st) -> QCoro::Task<> {
        co_await kv::sleepFor(delay, st);
        if (!self) co_return;
        self->m_showSlowHint = true;
        self->render();
        // The effect and the animation are both owned by the hint label, and the animation also
        // deletes itself when it stops.
        auto* effect = new QGraphicsOpacityEffect(self->m_hint);
        self->m_hint->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", self->m_hint);
        DesignKit::Motion::apply(fade, DesignKit::Motion::standard());
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void LoadingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Cancelling leaves m_showSlowHint unchanged, so an already shown hint stays shown.
    m_wait.cancel();
}

void LoadingView::render() { m_hint->setVisible(m_showSlowHint); }
