/*
 * Builds the questionnaire screen over a gradient backdrop: a top bar with Back and Skip, a
 * segmented progress bar, the step's title and subtitle, a scrolling area holding the current
 * step's answers, the primary button and a hint. The view owns an OnboardingFlowModel and redraws
 * from its signals. stepChanged runs render, which rebuilds the step content only when the step
 * differs from the one last built, while answersChanged and isFinishingChanged only refresh the
 * selection, the hint and the primary button. Navigation goes through the model's go. On the
 * closing page, the primary button starts the final save through runFinish, which then calls
 * onFinish with whether any interests were picked.
 */
#include "App/Profile/OnboardingFlowView.h"

#include "App/Profile/InterestChipsStep.h"
#include "App/Profile/OnGradientButtonStyle.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "App/Profile/OnboardingHoursBand.h"
#include "App/Profile/OnboardingOption.h"
#include "App/Profile/OptionRowsStep.h"
#include "App/Profile/ReadyStep.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/OnboardingGradient.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Pixels between progress segments. paintEvent subtracts n−1 gaps before sharing out the width.
constexpr int kSegmentGap = 5;

// Borderless white text buttons for the top bar; hovering only dims the text.
const char kFlatWhiteButton[] =
    "QToolButton { color: white; background: transparent; border: none; padding: 0 4px; }"
    "QToolButton:hover { color: rgba(255,255,255,0.8); }";

// Takes guarded pointers because the view or the model may be destroyed while the save is awaited.
QCoro::Task<> runFinish(QPointer<OnboardingFlowView> view, QPointer<OnboardingFlowModel> model,
                        std::function<void(bool)> onFinish) {
    // The model is dereferenced before any check, so the caller must pass a live one;
    // primaryAction passes its own model.
    co_await model->finish();
    // If either the view or the model has gone by the time the save ends, onFinish is not called.
    if (!view || !model)
        co_return;
    // Read after the save, so it reflects the answers as they stood when the save ended.
    const bool hasInterests = model->answers().hasInterests();
    if (onFinish)
        onFinish(hasInterests);
}

} // namespace

// --- progress ------------------------------------------------------------------------------------

OnboardingProgressBar::OnboardingProgressBar(QWidget* parent) : QWidget(parent) {
    // The 4-pixel height also gives paintEvent its pill radius of 2.
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden from assistive technology, because the progress label beneath reads out the same
    // position.
    DesignKit::Accessibility::hide(this);
    m_reached = reachedFor(OnboardingStep::interests);
}

// One flag per question step, true up to and including the current step. The third of five
// questions gives true, true, true, false, false. A step not in the list, such as the closing
// page, marks every segment as reached.
QList<bool> OnboardingProgressBar::reachedFor(OnboardingStep step) {
    const auto& questions = OnboardingSteps::questionSteps();
    const qsizetype current = questions.indexOf(step);
    QList<bool> reached;
    for (qsizetype i = 0; i < questions.size(); ++i)
        reached << (current < 0 || i <= current);
    return reached;
}

void OnboardingProgressBar::setStep(OnboardingStep step) {
    m_reached = reachedFor(step);
    update();
}

void OnboardingProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(m_reached.size());
    if (n == 0)
        return;
    // For example, width 300 with five segments gives (300 − 4·5)/5 = 56 pixels each, with segment
    // i starting at i·61.
    const double w = (width() - kSegmentGap * (n - 1)) / double(n);
    for (int i = 0; i < n; ++i) {
        QColor fill(Qt::white);
        if (!m_reached[i])
            fill.setAlphaF(0.34f);
        QPainterPath path;
        // A radius of half the height makes each segment a pill.
        path.addRoundedRect(QRectF(i * (w + kSegmentGap), 0, w, height()), height() / 2.0, height() / 2.0);
        p.fillPath(path, fill);
    }
}

// --- the screen ----------------------------------------------------------------------------------

QString OnboardingFlowView::subtitle(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::interests:
        return QStringLiteral(
            "We explain new ideas through things you already understand. Pick a few and every "
            "quiz, card and mnemonic gets built around them.");
    case OnboardingStep::level:
        return QStringLiteral("So explanations land at the right level.");
    case OnboardingStep::goals:
        return QStringLiteral("Pick as many as apply — it decides what your first week focuses on.");
    case OnboardingStep::time:
        return QStringLiteral("We size your plan to fit. Change it whenever the term gets heavier.");
    case OnboardingStep::style:
        return QStringLiteral("This sets the shape of your first study pack.");
    case OnboardingStep::ready:
        return QStringLiteral("Here's what that looks like in practice.");
    }
    // Reached only for a value outside the enumerators, and gives an empty subtitle.
    return {};
}

QString OnboardingFlowView::hint(OnboardingStep step, bool hasGoals) {
    switch (step) {
    case OnboardingStep::interests:
        return QStringLiteral("Optional — but this is the one that changes the most");
    case OnboardingStep::goals:
        // This hint changes with the first goal picked, which is why renderAnswers recomputes the
        // hint on every answer.
        return hasGoals ? QStringLiteral("Pick as many as you like") : QStringLiteral("Pick at least one");
    case OnboardingStep::ready:
        return QStringLiteral("Everything here is editable in Settings");
    default:
        // Covers level, time and style, the steps that move on by themselves after an answer.
        return DesignKit::desktopWords("Tap one — we move on for you");
    }
}

OnboardingFlowView::OnboardingFlowView(std::shared_ptr<SessionScope> scope,
                                       std::function<void(bool)> onFinish, QWidget* parent)
    : QWidget(parent), m_onFinish(std::move(onFinish)),
      m_model(new OnboardingFlowModel(std::move(scope), this)) {
    setObjectName(QStringLiteral("onboardingFlow"));
    setWindowTitle(QStringLiteral("Welcome"));
    // White is the default colour of everything drawn on the backdrop.
    QPalette pal = palette();
    // Both text roles are set, so labels and buttons without their own colour are drawn in the
    // backdrop's foreground colour.
    pal.setColor(QPalette::WindowText, DesignKit::OnboardingGradient::foreground());
    pal.setColor(QPalette::ButtonText, DesignKit::OnboardingGradient::foreground());
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new DesignKit::OnboardingBackdrop(this);
    outer->addWidget(backdrop);

    // A readable column centred on wide windows.
    auto* centring = new QHBoxLayout(backdrop);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnHost = new QWidget(backdrop);
    columnHost->setMaximumWidth(720);
    centring->addWidget(columnHost);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);

    // 1. Top bar
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    m_back = new QToolButton(columnHost);
    m_back->setText(QStringLiteral("Back"));
    m_back->setIcon(DesignKit::Symbols::icon(QStringLiteral("chevron.left"), Qt::white));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setFont(DesignKit::AppFont::body());
    m_back->setMinimumSize(44, 44);
    m_back->setStyleSheet(QLatin1String(kFlatWhiteButton));
    DesignKit::useKitFocusRing(m_back, DesignKit::OnboardingGradient::startColor(), 8);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setToolTip(QStringLiteral("Previous question"));
    m_skip = new QToolButton(columnHost);
    m_skip->setText(QStringLiteral("Skip"));
    m_skip->setFont(DesignKit::AppFont::body());
    m_skip->setMinimumSize(44, 44);
    m_skip->setStyleSheet(QLatin1String(kFlatWhiteButton));
    DesignKit::useKitFocusRing(m_skip, DesignKit::OnboardingGradient::endColor(), 8);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setToolTip(QStringLiteral("Skip to the end"));
    connect(m_back, &QToolButton::clicked, this, &OnboardingFlowView::goBack);
    connect(m_skip, &QToolButton::clicked, this, &OnboardingFlowView::skip);
    bar->addWidget(m_back);
    bar->addStretch(1);
    bar->addWidget(m_skip);
    // Keeps the bar's height when both buttons happen to be hidden.
    auto* strut = new QWidget(columnHost);
    strut->setFixedSize(0, 44);
    bar->addWidget(strut);
    column->addLayout(bar);

    // 2. Progress
    column->addSpacing(12);
    m_progress = new OnboardingProgressBar(columnHost);
    column->addWidget(m_progress);
    column->addSpacing(4);
    m_progressLabel = new QLabel(columnHost);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_progressLabel->setFont(DesignKit::AppFont::footnote());
    m_progressLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_progressLabel);

    // 3. Header
    m_header = new QWidget(columnHost);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 16, 0, 16);
    header->setSpacing(8);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setFont(DesignKit::AppFont::largeTitle());
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    // Watched so that a resize of the label itself refits the title (see eventFilter).
    m_title->installEventFilter(this);
    m_subtitle = new QLabel(m_header);
    m_subtitle->setObjectName(QStringLiteral("stepSubtitle"));
    m_subtitle->setFont(DesignKit::AppFont::body());
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    column->addWidget(m_header);

    // 4. Step content
    m_scroll = new QScrollArea(columnHost);
    m_scroll->setObjectName(QStringLiteral("stepScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    DesignKit::useKitScrollBars(m_scroll, DesignKit::ScrollBarBackdrop::gradient);
    // Stretch factor 1 gives all spare height to the step content, which keeps the primary button
    // at the bottom.
    column->addWidget(m_scroll, 1);

    // 5. Bottom
    column->addSpacing(12);
    m_primary = new QPushButton(columnHost);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    // The decorator paints this button itself, so its palette and style sheet do not show.
    OnGradientButtonStyle{}.apply(m_primary);
    connect(m_primary, &QPushButton::clicked, this, &OnboardingFlowView::primaryAction);
    column->addWidget(m_primary);
    column->addSpacing(8);
    m_hint = new QLabel(columnHost);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setFont(DesignKit::AppFont::caption());
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    // Only the top bar's order is set here. buildContent chains the answers and the primary button
    // after Skip on every rebuild.
    setTabOrder(m_back, m_skip);

    // A step change needs the full render, including a possible rebuild of the content.
    connect(m_model, &OnboardingFlowModel::stepChanged, this, &OnboardingFlowView::render);
    connect(m_model, &OnboardingFlowModel::answersChanged, this, &OnboardingFlowView::renderAnswers);
    // Finishing changes only the primary button's enabled state, which renderAnswers also sets.
    connect(m_model, &OnboardingFlowModel::isFinishingChanged, this, &OnboardingFlowView::renderAnswers);
    // The step's question is what a screen reader should land on.
    connect(m_model, &OnboardingFlowModel::screenChanged, this, [this](const QString&) {
        // This sends an accessibility focus event for the title rather than moving keyboard focus,
        // so the new question is read out while the keyboard stays where it was.
        QAccessibleEvent event(m_title, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    });
    // Follows the reduced-motion setting as it changes; showEvent applies the starting value.
    connect(&DesignKit::ReducedMotion::instance(), &DesignKit::ReducedMotion::changed, this,
            &OnboardingFlowView::applyReducedMotion);
    // Builds the first step's content now, while the view is still hidden.
    render();
}

OnboardingFlowView::~OnboardingFlowView() = default;

void OnboardingFlowView::applyReducedMotion(bool reduce) {
    // A zero delay makes the model move on at once after a single-choice answer, instead of after
    // kAdvanceDelay.
    m_model->setAdvanceDelay(reduce ? 0ms : OnboardingFlowModel::kAdvanceDelay);
}

void OnboardingFlowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs only on the first show, so later shows keep the focus where it was.
    if (!m_shownOnce) {
        m_shownOnce = true;
        applyReducedMotion(DesignKit::ReducedMotion::isOn());
        // focusFirstAnswer returns early while the view is hidden, so the focus it skipped during
        // construction's render is placed here.
        focusFirstAnswer();
    }
}

void OnboardingFlowView::render() {
    const OnboardingStep step = m_model->step();
    // "Back" on the first question and "Skip" on the last hide under the focus they may have: the
    // step's answers take it (see buildContent), not the neighbour ("Skip to the end").
    DesignKit::setVisibleKeepingFocus(m_back, step != OnboardingStep::interests, m_content);
    DesignKit::setVisibleKeepingFocus(m_skip, step != OnboardingStep::ready, m_content);
    m_progress->setStep(step);
    m_progressLabel->setText(m_model->progressLabel());
    m_title->setText(OnboardingSteps::title(step));
    m_subtitle->setText(subtitle(step));
    // The header is exposed as one heading: the title, a full stop, then the subtitle.
    DesignKit::Accessibility::markHeading(m_header,
                                          m_title->text() + QStringLiteral(". ") + m_subtitle->text());
    // Refits because the new title may be longer or shorter than the last one.
    fitTitle();
    // Each step gives the primary button a new errand where it stands ("Continue" on another
    // question, then "Start studying"): a double-click answers for one step only.
    if (m_content && m_contentStep != step)
        DesignKit::armAgainstCarriedClick(m_primary);
    m_primary->setText(step == OnboardingStep::ready ? QStringLiteral("Start studying")
                                                     : QStringLiteral("Continue"));
    // Rebuilds only on a step change or the first render. Other renders leave the answer widgets
    // and their focus as they are.
    if (!m_content || m_contentStep != step)
        buildContent();
    renderAnswers();
}

void OnboardingFlowView::renderAnswers() {
    const OnboardingStep step = m_model->step();
    const OnboardingAnswers& answers = m_model->answers();
    m_hint->setText(hint(step, !answers.goals.isEmpty()));
    // "Start studying" keeps the focus while the answers are saved ("Back" follows it in the chain).
    DesignKit::setEnabledKeepingFocus(m_primary, m_model->canContinue() && !m_model->isFinishing());
    // The interests and closing steps build no option rows, so for them only the hint and the
    // button are refreshed.
    if (!m_options)
        return;
    switch (step) {
    case OnboardingStep::level:
        m_options->setSelection(answers.level, std::nullopt);
        break;
    case OnboardingStep::goals:
        m_options->setSelection(std::nullopt, answers.goals);
        break;
    case OnboardingStep::time:
        // The stored hours are mapped back to the id of their band, because the time rows are
        // keyed by band id.
        m_options->setSelection(answers.hours ? std::optional(OnboardingHoursBand::band(*answers.hours).id)
                                              : std::nullopt,
                                std::nullopt);
        break;
    case OnboardingStep::style:
        m_options->setSelection(answers.style, std::nullopt);
        break;
    default:
        break;
    }
}

void OnboardingFlowView::buildContent() {
    // A new step starts on its first answer when the focus was on the old one's answers or on
    // "Continue" (which the new step may disable until it has an answer).
    const bool focusInside = (m_content && m_content->isAncestorOf(QApplication::focusWidget())) ||
                             window()->focusWidget() == m_primary;
    if (m_content) {
        // Hidden at once but deleted later. The rebuild can be reached from a handler inside this
        // content: an answer click that advances with no delay calls go, then render, then this
        // method.
        m_content->hide();
        m_content->deleteLater();
    }
    // Cleared before the switch, so a step without option rows leaves renderAnswers nothing to
    // update.
    m_options = nullptr;
    m_contentStep = m_model->step();

    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("stepContent"));
    host->setAutoFillBackground(false);
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    QWidget* stepView = nullptr;
    const OnboardingAnswers& answers = m_model->answers();
    auto* model = m_model;
    switch (m_contentStep) {
    case OnboardingStep::interests:
        stepView = new InterestChipsStep(m_model, host);
        break;
    case OnboardingStep::level:
        stepView = m_options = new OptionRowsStep(
            levelOptions(), answers.level, std::nullopt,
            [model](const QString& v) { model->setLevel(v, true); }, host);
        break;
    case OnboardingStep::goals:
        stepView = m_options = new OptionRowsStep(
            goalOptions(), std::nullopt, answers.goals,
            [model](const QString& v) { model->toggleGoal(v, true); }, host);
        break;
    // Rows carry the band id, and timePick turns the id back into a band with its hours.
    case OnboardingStep::time: {
        QList<OnboardingOption> bands;
        for (const OnboardingHoursBand& b : OnboardingHoursBand::all())
            bands << OnboardingOption{b.id, b.label, b.detail};
        stepView = m_options = new OptionRowsStep(
            bands, std::nullopt, std::nullopt, [this](const QString& id) { timePick(id); }, host);
        break;
    }
    case OnboardingStep::style:
        stepView = m_options = new OptionRowsStep(
            styleOptions(), answers.style, std::nullopt,
            [model](const QString& v) { model->setStyle(v, true); }, host);
        break;
    case OnboardingStep::ready:
        stepView = new ReadyStep(answers, host);
        break;
    }
    column->addWidget(stepView);
    column->addStretch(1);
    m_content = host;
    // setWidget hands the host to the scroll area, which owns it from here on.
    m_scroll->setWidget(host);
    host->setAutoFillBackground(false); // the backdrop shows through
    // Each step starts scrolled to the top.
    m_scroll->verticalScrollBar()->setValue(0);
    // Keyboard order: the top bar, the answers, then the primary button.
    QWidget* last = m_skip;
    // Every tab-focusable descendant is chained after Skip, in the order findChildren returns
    // them, and the primary button follows the last one.
    for (QWidget* w : host->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            setTabOrder(last, w);
            last = w;
        }
    }
    setTabOrder(last, m_primary);
    // Focus also moves in when nothing has it or it is outside the view. Focus on Back or Skip is
    // left alone unless it was on the primary button.
    if (focusInside || !QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))
        focusFirstAnswer();
}

void OnboardingFlowView::focusFirstAnswer() {
    // Focus stays in the questionnaire: on the first answer, else the primary button.
    if (!isVisible())
        return;
    // The first tab-focusable descendant, the same widget the new tab chain starts with after the
    // top bar.
    for (QWidget* w : m_content->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Used when the step has nothing focusable.
    m_primary->setFocus(Qt::OtherFocusReason);
}

void OnboardingFlowView::timePick(const QString& id) {
    // An unknown id is ignored and the answer stays unchanged.
    if (const OnboardingHoursBand* band = OnboardingHoursBand::withId(id))
        m_model->setHours(*band, true);
}

void OnboardingFlowView::goBack() {
    // Does nothing when the current step has no previous one.
    if (const auto previous = OnboardingSteps::previous(m_model->step()))
        m_model->go(*previous);
}

void OnboardingFlowView::skip() {
    // Jumps straight to the closing page. The answers given so far stay, and finish saves them.
    m_model->go(OnboardingStep::ready);
}

void OnboardingFlowView::primaryAction() {
    if (m_model->step() != OnboardingStep::ready) {
        // No answer check is made here, because renderAnswers disables the button whenever
        // canContinue is false.
        if (const auto next = OnboardingSteps::next(m_model->step()))
            m_model->go(*next);
        return;
    }
    // A press while the final save runs does nothing: one save, one onFinish.
    if (m_model->isFinishing())
        return;
    // Started and not awaited; runFinish checks its own pointers after the save.
    runFinish(QPointer<OnboardingFlowView>(this), QPointer<OnboardingFlowModel>(m_model), m_onFinish);
}

void OnboardingFlowView::fitTitle() {
    // The large title may shrink to 0.8 of its size before it wraps.
    QFont font = DesignKit::AppFont::largeTitle();
    const int available = m_title->contentsRect().width(); // refit when the label is resized
    const int needed = QFontMetrics(font).horizontalAdvance(m_title->text());
    if (available > 0 && needed > available) {
        // Suppose 400 pixels are available for 600 needed. That gives 0.67, which is clamped to
        // 0.8, so the title wraps at 80 % of its size. With 500 available, the scale is 0.83 and
        // the title fits on one line.
        const double scale = std::max(0.8, double(available) / needed);
        // A font sized in pixels reports a point size of −1, so its pixel size is scaled instead.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    }
    if (m_title->font() != font) // a refit with the same result must not relayout again
        m_title->setFont(font);
}

void OnboardingFlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Refits on the view's own resize as well as on the title's resize.
    fitTitle();
}

bool OnboardingFlowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title && event->type() == QEvent::Resize)
        fitTitle();
    // Passes every event on; the title only needs refitting, not filtering.
    return QWidget::eventFilter(watched, event);
}

void OnboardingFlowView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return presses a focused top-bar button, anywhere else the primary button.
        if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            focused && focused != m_primary && isAncestorOf(focused))
            focused->animateClick();
        else if (m_primary->isEnabled())
            m_primary->animateClick();
        // Return is consumed in every case and never reaches the parent widget.
        return;
    case Qt::Key_Escape:
        // Escape steps back only where Back is shown. On the first question it does nothing but is
        // still consumed.
        if (m_back->isVisible())
            goBack();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
