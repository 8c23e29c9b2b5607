/*
 * Shows a finished quiz attempt. The score is computed once in the constructor from the question
 * type, the returned questions and the given answers. Below it come a ring and score line, a
 * reward area fed by a QuizSubmission, and retake and new-quiz buttons that call the stored
 * callbacks. The first non-spontaneous show starts the submission, only once. From then on,
 * takeState copies the submission's posting flag, rewards and errors into fields whenever it
 * changes. render maps those fields onto the tallying row, the rewards card and the failure label,
 * then emits stateChanged. The text accessors report only what is currently visible.
 */
#include "App/Quiz/QuizResultView.h"

#include "App/Quiz/QuizSubmission.h"
#include "App/Quiz/RewardChip.h"
#include "App/Quiz/ScoreRing.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using DesignKit::plainLabel;

using namespace NetworkKit;
using DesignKit::TextStyle;
using DesignKit::AppFont::textStyle;

namespace {

// The achievements box: a rounded secondary surface.
class RoundedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
    }
};

} // namespace

QuizResultView::QuizResultView(std::shared_ptr<SessionScope> scope, CourseSummary course,
                               GenerateQuizRequest request, GenerateQuizResponse response,
                               QStringList answers, double elapsed, QString attemptId,
                               std::function<void()> onRetake, std::function<void()> onNewQuiz,
                               QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_course(std::move(course)), m_request(std::move(request)),
      m_response(std::move(response)), m_answers(std::move(answers)), m_elapsed(elapsed),
      m_attemptId(std::move(attemptId)), m_onRetake(std::move(onRetake)), m_onNewQuiz(std::move(onNewQuiz)) {
    setObjectName(QStringLiteral("quizResult"));
    setWindowTitle(tr("Result"));
    // The score is fixed here; the ring, the score line and the haptic all read this one value.
    m_score = QuizScoring::Score::of(m_request.questionType, m_response.questions, m_answers);

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 16, 20, 24);
    stack->setSpacing(24);

    // The score ring, read as one heading.
    auto* ringContent = new QWidget;
    auto* ringLayout = new QHBoxLayout(ringContent);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    m_ring = new ScoreRing(ringContent);
    const QuizScoring::Band band = m_score.band();
    m_ring->setColor(QuizScoring::bandColor(band));
    m_ring->setTexts(QStringLiteral("%1%").arg(m_score.shownPercentage()), QuizScoring::bandLabel(band));
    ringLayout->addWidget(m_ring, 0, Qt::AlignHCenter);
    // The ring is wrapped so assistive technologies read it as a single heading with this spoken
    // text, for example "Score: 85 percent." followed by the band label.
    m_ringCard = DesignKit::Accessibility::headingContainer(
        ringContent,
        tr("Score: %1 percent. %2.").arg(m_score.shownPercentage()).arg(QuizScoring::bandLabel(band)));
    m_ringCard->setParent(column);
    stack->addWidget(m_ringCard);

    m_scoreLine = plainLabel(tr("%1 out of %2 correct").arg(m_score.correct).arg(m_score.total),
                             textStyle(TextStyle::title3, QFont::Medium), column);
    m_scoreLine->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_scoreLine);

    // Rewards: the tallying row, the rewards card and the failure text.
    m_tallying = new QWidget(column);
    {
        auto* line = new QHBoxLayout(m_tallying);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addStretch(1);
        line->addWidget(new ActivitySpinner(m_tallying, 18));
        auto* text = plainLabel(tr("Tallying rewards…"), textStyle(TextStyle::body), m_tallying);
        text->setObjectName(QStringLiteral("secondaryText"));
        line->addWidget(text);
        line->addStretch(1);
    }
    stack->addWidget(m_tallying);
    m_rewardsCard = new QWidget(column);
    m_rewardsLayout = new QVBoxLayout(m_rewardsCard);
    m_rewardsLayout->setContentsMargins(0, 0, 0, 0);
    m_rewardsLayout->setSpacing(12);
    stack->addWidget(m_rewardsCard);
    m_failure = plainLabel({}, textStyle(TextStyle::footnote), column);
    m_failure->setObjectName(QStringLiteral("errorText"));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_failure);

    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // The "divider" and "secondaryText" object names are how refreshColours finds these widgets to
    // colour them.
    divider->setObjectName(QStringLiteral("divider"));
    stack->addWidget(divider);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_retake = DesignKit::makePrimaryButton(tr("Retake same quiz"), true, column);
    m_retake->setObjectName(QStringLiteral("retakeQuiz"));
    m_newQuiz = DesignKit::makeSecondaryButton(tr("Generate new quiz"), true, column);
    m_newQuiz->setObjectName(QStringLiteral("newQuiz"));
    for (QPushButton* b : {m_retake, m_newQuiz}) {
        b->setMinimumHeight(48);
        buttons->addWidget(b);
    }
    // The callbacks may be empty, so each one is checked when the button is clicked.
    connect(m_retake, &QPushButton::clicked, this, [this] {
        if (m_onRetake)
            m_onRetake();
    });
    connect(m_newQuiz, &QPushButton::clicked, this, [this] {
        if (m_onNewQuiz)
            m_onNewQuiz();
    });
    stack->addLayout(buttons);
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(DesignKit::pageLayout(scroll, DesignKit::PageWidth::narrow));

    refreshColours();
    // This first render runs before any submission exists, and it emits stateChanged once before
    // the view is ever shown.
    render();
}

QuizResultView::~QuizResultView() = default;

double QuizResultView::animatedScoreProgress() const {
    // This is the ring's animated value, not the final fraction; after each show it moves toward
    // m_score.fraction().
    return m_ring->progress();
}

QString QuizResultView::scoreLine() const {
    return m_scoreLine->text();
}
bool QuizResultView::showsTallying() const {
    return !m_tallying->isHidden();
}
QString QuizResultView::visibleFailureText() const {
    return m_failure->isHidden() ? QString() : m_failure->text();
}

QStringList QuizResultView::chipTexts() const {
    QStringList out;
    if (m_rewardsCard->isHidden())
        return out;
    // The static_cast holds because buildRewards fills m_chips and m_badges only with RewardChips.
    // While the rewards card is hidden, the list is empty even if chips exist.
    for (QWidget* w : m_chips)
        out << static_cast<RewardChip*>(w)->text();
    return out;
}
QStringList QuizResultView::badgeTexts() const {
    QStringList out;
    if (m_rewardsCard->isHidden())
        return out;
    for (QWidget* w : m_badges)
        out << static_cast<RewardChip*>(w)->text();
    return out;
}
QStringList QuizResultView::achievementTexts() const {
    QStringList out;
    if (m_rewardsCard->isHidden())
        return out;
    // Achievements are read back through their accessible names, "Achievement unlocked: …",
    // because their visible parts are hidden from assistive technologies.
    for (QWidget* w : m_achievements)
        out << w->accessibleName();
    return out;
}

void QuizResultView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, which come from the window system, are ignored, so only shows driven by
    // the application submit and animate.
    if (event->spontaneous())
        return;
    submit();
    // The ring and its haptic, on every appearance of the card.
    m_ring->animateTo(m_score.fraction(), 150);
    // A result counts as great only when the quiz has questions and the score is at least 80%. For
    // example, 8 of 10 gives 80%, which means success; 0 questions always gives the medium impact.
    const bool great = m_score.total > 0 && m_score.percentage >= 80.0;
    // The haptic is tied to this view as its context, so it is dropped if the view is destroyed
    // within the 350 ms.
    QTimer::singleShot(350, this, [great] {
        if (great)
            DesignKit::Haptics::success();
        else
            DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::medium);
    });
}

void QuizResultView::submit() {
    // This guard means showing the view again never submits again, although the ring and the
    // haptic repeat on each show.
    if (m_scoreSubmitted)
        return;
    m_scoreSubmitted = true;
    QuizSubmission* submission = QuizSubmission::start(
        m_scope, QuizSubmission::Attempt{m_course, m_request, m_response, m_answers, m_elapsed, m_attemptId});
    m_submission = submission;
    // start may return null; in that case the view just renders with no submission attached.
    if (submission) {
        // The handler checks m_submission before using it instead of holding on to the raw
        // pointer.
        connect(submission, &QuizSubmission::changed, this, [this] {
            if (m_submission)
                takeState(m_submission);
        });
        // The current state is taken right away rather than waiting for the first changed signal.
        takeState(submission);
    }
    render();
}

void QuizResultView::takeState(const QuizSubmission* submission) {
    m_isPosting = submission->isPosting();
    m_rewards = submission->rewards();
    m_rewardsError = submission->rewardsError();
    m_scoreSaveFailure = submission->scoreSaveFailure();
    render();
}

void QuizResultView::buildRewards() {
    // Deleting the direct children removes the previous reward lines and the achievements box. The
    // layout items left behind are then freed, and the lists are cleared so they never point at
    // deleted widgets.
    for (QWidget* w : m_rewardsCard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    while (QLayoutItem* item = m_rewardsLayout->takeAt(0))
        delete item;
    m_chips.clear();
    m_badges.clear();
    m_achievements.clear();
    if (!m_rewards)
        return;

    // Builds one centred line, with stretches on both sides, and reparents the given widgets into
    // it.
    auto row = [this](const QList<QWidget*>& items, int spacing) {
        auto* line = new QWidget(m_rewardsCard);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        layout->addStretch(1);
        for (QWidget* item : items) {
            item->setParent(line);
            layout->addWidget(item);
        }
        layout->addStretch(1);
        m_rewardsLayout->addWidget(line);
    };

    // Each reward field is optional; a chip appears only when the field is present and positive,
    // so 0 XP shows nothing.
    if (m_rewards->xpAwarded && *m_rewards->xpAwarded > 0)
        m_chips << new RewardChip(QuizScoring::xpChipText(*m_rewards->xpAwarded), QStringLiteral("star.fill"),
                                  QuizScoring::xpColor(), true);
    if (const auto& credits = m_rewards->creditsAwarded; credits && credits->amount && *credits->amount > 0)
        m_chips << new RewardChip(QuizScoring::creditsChipText(*credits->amount, credits->tier),
                                  QStringLiteral("circlebadge.fill"),
                                  QuizScoring::creditsChipColor(credits->tier), true);
    if (!m_chips.isEmpty())
        row(m_chips, 12);

    if (const auto& m = m_rewards->multipliers) {
        // A multiplier badge appears only above 1.0: a streak of 1.5 gives a streak badge, while
        // 1.0 or a missing value gives none.
        if (m->difficulty && *m->difficulty > 1.0)
            m_badges << new RewardChip(
                QStringLiteral("× %1 difficulty").arg(QuizScoring::multiplierValueText(*m->difficulty)), {},
                QuizScoring::difficultyBadgeColor(), false);
        if (m->streak && *m->streak > 1.0)
            m_badges << new RewardChip(
                QStringLiteral("× %1 streak").arg(QuizScoring::multiplierValueText(*m->streak)), {},
                QuizScoring::streakBadgeColor(), false);
        if (!m_badges.isEmpty())
            row(m_badges, 8);
    }

    if (m_rewards->achievementsEarned && !m_rewards->achievementsEarned->isEmpty()) {
        auto* box = new RoundedBox(m_rewardsCard);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 12, 12, 12);
        lines->setSpacing(6);
        auto* heading =
            plainLabel(tr("Achievements unlocked"), textStyle(TextStyle::footnote, QFont::DemiBold), box);
        heading->setObjectName(QStringLiteral("secondaryText"));
        lines->addWidget(heading);
        for (const AchievementEarned& a : *m_rewards->achievementsEarned) {
            // When no name is given, the achievement's id is shown instead.
            const QString name = a.name.value_or(a.achievementId);
            // One element for assistive technologies, read as "Achievement unlocked: …".
            auto* element = new QWidget(box);
            element->setAccessibleName(tr("Achievement unlocked: %1").arg(DesignKit::isolated(name)));
            auto* line = new QHBoxLayout(element);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* trophy = new QLabel(element);
            trophy->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("trophy.fill"), QSize(16, 16),
                                                         QuizScoring::gold(), devicePixelRatioF()));
            auto* text = plainLabel(name, textStyle(TextStyle::subheadline), element);
            // The icon and text are hidden from assistive technologies, so the element's
            // accessible name is the only thing read, with the name isolated by
            // DesignKit::isolated.
            DesignKit::Accessibility::hide(trophy);
            DesignKit::Accessibility::hide(text);
            line->addWidget(trophy);
            line->addWidget(text);
            line->addStretch(1);
            lines->addWidget(element);
            m_achievements << element;
        }
        m_rewardsLayout->addWidget(box);
    }
    // The colours run again because the new heading is named "secondaryText" after the last colour
    // pass, which could not have found it.
    refreshColours();
}

void QuizResultView::render() {
    // The rewards are built only once, on the first render after they arrive; later changes to
    // m_rewards do not rebuild the card.
    if (m_rewards && !m_rewardsBuilt) {
        m_rewardsBuilt = true;
        buildRewards();
    }
    // The tallying row shows only while posting is under way and no rewards have arrived yet.
    m_tallying->setVisible(!m_rewards && m_isPosting);
    m_rewardsCard->setVisible(m_rewards.has_value());
    m_failure->setText(m_rewardsError.value_or(QString()));
    // The error shows next to the rewards or once posting has stopped. While posting continues
    // without rewards, the error stays hidden and the tallying row shows instead.
    m_failure->setVisible(m_rewardsError.has_value() && (m_rewards || !m_isPosting));
    Q_EMIT stateChanged();
}

void QuizResultView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change can arrive before the constructor has created m_failure, and refreshColours
    // dereferences it, hence the check.
    if (event->type() == QEvent::PaletteChange && m_failure)
        refreshColours();
}

void QuizResultView::refreshColours() {
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
    QPalette danger = palette();
    danger.setColor(QPalette::WindowText, DesignKit::Color::danger(this));
    // Labels are found by object name, so only the labels that exist at this moment are
    // recoloured.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondaryText")))
        label->setPalette(secondary);
    m_failure->setPalette(danger);
    for (QFrame* divider : findChildren<QFrame*>(QStringLiteral("divider"))) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, DesignKit::Color::separator(this));
        divider->setPalette(p);
    }
}
