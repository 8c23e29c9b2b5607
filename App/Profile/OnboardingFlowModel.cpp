#include "App/Profile/OnboardingFlowModel.h"

#include "App/Core/SessionScope.h"
#include "App/Profile/InterestSelectionStore.h"
#include "DesignKit/AccessibilityAnnouncement.h"

#include <QPointer>

namespace {

// Sends one update and drops every failure: offline, a server status, an undecodable reply, 401
// (the client has already reported that) or being superseded.
QCoro::Task<> putProfile(NetworkKit::APIClient client, NetworkKit::UserProfileUpdateDTO update,
                         std::stop_token st) {
    try {
        auto request = NetworkKit::updateUserProfile(std::move(client), std::move(update), st);
        co_await std::move(request); // the profile it answers is not needed
    } catch (...) {
    }
}

// Owns copies of everything it uses, so it may outlive the model that started it.
QCoro::Task<> debouncedSave(OnboardingFlowModel::SaveFunction save, NetworkKit::UserProfileUpdateDTO snapshot,
                            std::chrono::milliseconds debounce, std::shared_ptr<std::stop_source> source,
                            std::shared_ptr<bool> running) {
    const std::stop_token st = source->get_token();
    try {
        co_await kv::sleepFor(debounce, st);
    } catch (const kv::Cancelled&) {
    }
    if (!st.stop_requested() && save) {
        try {
            co_await save(std::move(snapshot), st);
        } catch (...) {
        }
    }
    *running = false;
}

} // namespace

OnboardingFlowModel::OnboardingFlowModel(std::shared_ptr<SessionScope> scope, QObject* parent)
    : QObject(parent) {
    NetworkKit::APIClient client = scope->makeClient();
    m_save = [client](NetworkKit::UserProfileUpdateDTO update, std::stop_token st) {
        return putProfile(client, std::move(update), std::move(st));
    };
    m_announce = [this](const QString& title) {
        Q_EMIT screenChanged(title);
        DesignKit::announceForAccessibility(title);
    };
}

// A debounced save still waiting is left to run: it carries answers the student gave.
OnboardingFlowModel::~OnboardingFlowModel() = default;

void OnboardingFlowModel::go(OnboardingStep target) {
    m_advance.cancel();
    if (target == m_step)
        return;
    m_step = target;
    Q_EMIT stepChanged();
    if (m_announce)
        m_announce(OnboardingSteps::title(target));
}

bool OnboardingFlowModel::canContinue() const {
    switch (m_step) {
    case OnboardingStep::level:
        return m_answers.level.has_value();
    case OnboardingStep::time:
        return m_answers.hours.has_value();
    default:
        return true;
    }
}

QString OnboardingFlowModel::progressLabel() const {
    const auto& questions = OnboardingSteps::questionSteps();
    const qsizetype i = questions.indexOf(m_step);
    if (i < 0)
        return QStringLiteral("All set");
    return QStringLiteral("Question %1 of %2").arg(i + 1).arg(questions.size());
}

void OnboardingFlowModel::setLevel(const QString& level, bool autoAdvance) {
    m_answers.level = level;
    Q_EMIT answersChanged();
    answerChanged(autoAdvance);
}

void OnboardingFlowModel::toggleGoal(const QString& goal, bool autoAdvance) {
    if (!m_answers.goals.remove(goal))
        m_answers.goals.insert(goal);
    Q_EMIT answersChanged();
    answerChanged(autoAdvance);
}

void OnboardingFlowModel::setHours(const OnboardingHoursBand& band, bool autoAdvance) {
    m_answers.hours = band.hours;
    Q_EMIT answersChanged();
    answerChanged(autoAdvance);
}

void OnboardingFlowModel::setStyle(const QString& style, bool autoAdvance) {
    m_answers.style = style;
    Q_EMIT answersChanged();
    answerChanged(autoAdvance);
}

void OnboardingFlowModel::toggleInterest(const QString& item, const QString& category, bool autoAdvance) {
    m_answers.toggleInterest(item, category);
    Q_EMIT answersChanged();
    answerChanged(autoAdvance);
}

void OnboardingFlowModel::answerChanged(bool autoAdvance) {
    scheduleSave();
    if (!autoAdvance)
        return;
    if (m_step != OnboardingStep::level && m_step != OnboardingStep::time && m_step != OnboardingStep::style)
        return;
    if (!canContinue())
        return;
    m_advance.cancel();
    if (m_advanceDelay > std::chrono::milliseconds::zero()) {
        const auto delay = m_advanceDelay;
        // The handle is a member: destroying the model stops the wait before `this` is touched.
        m_advance.start([this, delay](std::stop_token st) -> QCoro::Task<> {
            try {
                co_await kv::sleepFor(delay, st);
            } catch (const kv::Cancelled&) {
            }
            if (st.stop_requested())
                co_return;
            advance();
        });
    } else {
        advance();
    }
}

void OnboardingFlowModel::advance() {
    if (const auto next = OnboardingSteps::next(m_step))
        go(*next);
}

void OnboardingFlowModel::scheduleSave() {
    cancelPendingSave();
    m_pendingSave = std::make_shared<std::stop_source>();
    m_pendingSaveRunning = std::make_shared<bool>(true);
    debouncedSave(m_save, m_answers.profileUpdate(false), m_saveDebounce, m_pendingSave,
                  m_pendingSaveRunning);
}

bool OnboardingFlowModel::hasPendingSave() const {
    return m_pendingSaveRunning && *m_pendingSaveRunning;
}

void OnboardingFlowModel::cancelPendingSave() {
    if (m_pendingSave)
        m_pendingSave->request_stop();
    m_pendingSave.reset();
    m_pendingSaveRunning.reset();
}

void OnboardingFlowModel::setFinishing(bool finishing) {
    if (finishing == m_isFinishing)
        return;
    m_isFinishing = finishing;
    Q_EMIT isFinishingChanged();
}

QCoro::Task<> OnboardingFlowModel::finish() {
    // Set before the first suspension, so a second press cannot start a second final save.
    if (m_isFinishing)
        co_return;
    m_advance.cancel();
    cancelPendingSave(); // the final save carries everything a waiting one would have
    setFinishing(true);
    QPointer<OnboardingFlowModel> self(this);
    SaveFunction save = m_save;
    NetworkKit::UserProfileUpdateDTO update = m_answers.profileUpdate(true);
    // The picks and the background the level gives stay on the device whatever the backend
    // answers: the interests editor starts from them, and saving it sends them again instead of an
    // empty list and no background.
    if (m_defaults) {
        InterestSelectionStore store(*m_defaults);
        if (m_answers.hasInterests())
            store.save(m_answers.interests);
        if (update.background)
            store.setBackground(update.background);
    }
    if (save) {
        try {
            co_await save(std::move(update), std::stop_token{});
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    setFinishing(false);
}
