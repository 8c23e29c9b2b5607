/*
 * Drives the quiz section's phase machine. Each flow callback checks the current phase, builds the
 * next Phase value and calls setPhase, which replaces the child screen made by makeChild.
 * makeChild wires the new screen's callbacks through a weak pointer to this view, copies the
 * screen's title and puts the runner's Cancel in the navigation bar. setPhase either swaps screens
 * at once or runs one animation that slides and fades both screens. finishTransition settles any
 * animation in flight before the next change and again when it ends, so only one transition exists
 * at a time.
 */
#include "App/Quiz/QuizView.h"

#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizRunnerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Tokens.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QResizeEvent>
#include <QUuid>
#include <QVariantAnimation>

using namespace NetworkKit;

namespace {
// How far a screen travels while it slides in or out.
constexpr double kSlideFraction = 0.12;

// Reuses an opacity effect already on the widget; otherwise it installs one owned by the widget,
// which replaces any other effect.
void setOpacity(QWidget* w, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
} // namespace

QuizView::QuizView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("quizView"));
    setAutoFillBackground(false);
    // The phase starts as Setup, so the first screen is the setup view, filling the whole view.
    m_child = makeChild();
    m_child->setGeometry(rect());
    m_child->show();
}

QuizView::~QuizView() {
    if (m_transition)
        m_transition->stop();
}

QString QuizView::newAttemptId() {
    // With braces dropped and letters upper-cased, the id is 36 characters: hex digits and four
    // dashes.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool QuizView::isTransitioning() const {
    return m_transition && m_transition->state() == QAbstractAnimation::Running;
}

void QuizView::onStart(CourseSummary course, GenerateQuizRequest request, GenerateQuizResponse response) {
    // Ignored outside setup, so a late start from a setup view does nothing once a run is under
    // way.
    if (!std::holds_alternative<Setup>(m_phase))
        return;
    setPhase(Running{std::move(course), std::move(request), std::move(response)});
}

void QuizView::onFinish(QStringList answers, double elapsed) {
    const auto* running = std::get_if<Running>(&m_phase);
    if (!running)
        return;
    // A fresh id for every finish, so each retake is recorded as its own attempt.
    const QString attemptId = newAttemptId();
    setPhase(
        Result{running->course, running->request, running->response, std::move(answers), elapsed, attemptId});
}

void QuizView::onCancel() {
    if (!std::holds_alternative<Running>(m_phase))
        return;
    setPhase(Setup{});
}

void QuizView::onRetake() {
    const auto* result = std::get_if<Result>(&m_phase);
    if (!result)
        return;
    // A retake reuses the same course, request and quiz; the old attempt id is dropped and a new
    // one is made at the next finish.
    setPhase(Running{result->course, result->request, result->response});
}

void QuizView::onNewQuiz() {
    if (!std::holds_alternative<Result>(m_phase))
        return;
    setPhase(Setup{});
}

QWidget* QuizView::makeChild() {
    // Callbacks can fire after this view is gone; the weak pointer makes them do nothing then.
    QPointer<QuizView> self(this);
    QWidget* child = nullptr;
    QWidget* leading = nullptr;
    if (std::holds_alternative<Setup>(m_phase)) {
        child = new QuizSetupView(
            m_scope,
            [self](CourseSummary c, GenerateQuizRequest r, GenerateQuizResponse q) {
                if (self)
                    self->onStart(std::move(c), std::move(r), std::move(q));
            },
            this);
    } else if (const auto* running = std::get_if<Running>(&m_phase)) {
        auto* runner = new QuizRunnerView(
            running->course, running->request, running->response,
            [self](QStringList answers, double elapsed) {
                if (self)
                    self->onFinish(std::move(answers), elapsed);
            },
            [self] {
                if (self)
                    self->onCancel();
            },
            this);
        // Only the runner contributes a leading bar item.
        leading = runner->cancelButton();
        child = runner;
    } else {
        const auto& result = std::get<Result>(m_phase);
        child = new QuizResultView(
            m_scope, result.course, result.request, result.response, result.answers, result.elapsed,
            result.attemptId,
            [self] {
                if (self)
                    self->onRetake();
            },
            [self] {
                if (self)
                    self->onNewQuiz();
            },
            this);
    }
    // The view's title follows the new screen's own title.
    setWindowTitle(child->windowTitle());
    // The bar's leading end holds the runner's Cancel while running and nothing otherwise.
    if (m_barCancel)
        m_barCancel->deleteLater();
    m_barCancel = leading;
    DesignKit::NavigationStack::setLeadingItems(this, leading ? QList<QWidget*>{leading} : QList<QWidget*>{});
    return child;
}

namespace {

// A new step starts on its first control (the runner's first answer, the setup's first field), so
// that keys act on something the student sees; on the step itself while it has none.
void focusChild(QWidget* child) {
    if (!DesignKit::focusFirstControl(child))
        child->setFocus();
}

} // namespace

void QuizView::setPhase(Phase phase) {
    // Settles any running transition first: its leaving screen is deleted and its incoming screen
    // restored, so at most two screens ever animate.
    finishTransition();
    m_phase = std::move(phase);
    // The old screen stays alive so it can animate out; without animation it is hidden and its
    // deletion deferred.
    QWidget* old = m_child;
    m_child = makeChild();
    Q_EMIT phaseChanged(phaseNumber());

    // Animation needs a visible view and a screen to replace, so the first screen or a hidden view
    // skips it.
    const bool animate = !DesignKit::ReducedMotion::isOn() && isVisible() && old;
    if (!animate) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
        m_child->setGeometry(rect());
        m_child->show();
        focusChild(m_child);
        return;
    }

    // Fade and slide: the new screen comes in from the trailing edge, the old one leaves toward
    // the leading edge.
    m_leaving = old;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Example: a width of 800 gives a shift of 96. At t 0.5 the new screen sits at x 48 with
    // opacity 0.5, and the old one at x -48 with 0.5. In right-to-left layouts the shift is
    // negative, so both screens move the other way.
    const int shift = int(width() * kSlideFraction) * (rtl ? -1 : 1);
    setOpacity(m_child, 0);
    m_child->setGeometry(rect().translated(shift, 0));
    m_child->show();
    // Raised so the incoming screen is drawn above the leaving one.
    m_child->raise();
    auto* animation = new QVariantAnimation(this);
    m_transition = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    DesignKit::Motion::apply(animation, DesignKit::Motion::standard());
    connect(animation, &QVariantAnimation::valueChanged, this, [this, shift](const QVariant& v) {
        const double t = v.toDouble();
        if (m_child) {
            m_child->move(int(shift * (1 - t)), 0);
            setOpacity(m_child, t);
        }
        if (m_leaving) {
            m_leaving->move(int(-shift * t), 0);
            setOpacity(m_leaving, 1 - t);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, &QuizView::finishTransition);
    // The animation deletes itself when stopped; m_transition is a weak pointer, so it reads null
    // afterwards.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QuizView::finishTransition() {
    if (m_transition) {
        // The pointer is cleared and the animation disconnected before stopping, so no further
        // signal from it reaches this view.
        QVariantAnimation* a = m_transition;
        m_transition = nullptr;
        a->disconnect(this);
        a->stop();
    }
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    if (m_child) {
        // Removing the effect drops the opacity the animation used, and the geometry undoes the
        // slide.
        m_child->setGraphicsEffect(nullptr);
        m_child->setGeometry(rect());
        const QWidget* focus = window()->focusWidget();
        // Focus moves only when it is not already inside the new screen, so a control the student
        // has reached keeps focus.
        if (isVisible() && focus != m_child && !m_child->isAncestorOf(focus))
            focusChild(m_child);
    }
}

void QuizView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // During a transition the animation sets positions; finishTransition restores the full rect
    // when it ends.
    if (m_child && !isTransitioning())
        m_child->setGeometry(rect());
    if (m_leaving && !isTransitioning())
        m_leaving->setGeometry(rect());
}
