#pragma once
// The state behind the first-run questionnaire: the step shown, the answers, the automatic move
// on after a single-choice answer, the debounced save of the answers as the student goes, and the
// final save that marks onboarding as completed. It shows no error. Given the app's settings, the
// final save also keeps the picked interests in the device's selection store, so the interests
// editor opens with them.
//
// Saves are fire-and-forget: a save that has begun runs to its end even when the model (and its
// screen) are gone, and every failure is dropped. A new answer cancels a save still waiting (or
// still on the wire) and schedules one carrying all answers.
#include "App/Profile/OnboardingAnswers.h"
#include "App/Profile/OnboardingHoursBand.h"
#include "App/Profile/OnboardingStep.h"
#include "NetworkKit/UserProfileRecords.h"
#include "Platform/Async.h"

#include <QObject>
#include <QPointer>
#include <QSettings>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class SessionScope;

class OnboardingFlowModel : public QObject {
    Q_OBJECT
public:
    // Sends one update; must never throw. Stopping the token means a newer save superseded it.
    using SaveFunction =
        std::function<QCoro::Task<>(NetworkKit::UserProfileUpdateDTO update, std::stop_token st)>;
    using AnnounceFunction = std::function<void(const QString& text)>;

    static constexpr std::chrono::milliseconds kAdvanceDelay{300};
    static constexpr std::chrono::milliseconds kSaveDebounce{600};

    // Saves through one backend client made now and kept for the model's lifetime; announces
    // through screenChanged and the accessibility announcer.
    // The answers are saved to the profile in `scope` (the signed-in student's).
    explicit OnboardingFlowModel(std::shared_ptr<SessionScope> scope, QObject* parent = nullptr);
    ~OnboardingFlowModel() override;

    OnboardingStep step() const { return m_step; }
    const OnboardingAnswers& answers() const { return m_answers; }
    bool isFinishing() const { return m_isFinishing; }

    std::chrono::milliseconds advanceDelay() const { return m_advanceDelay; }
    void setAdvanceDelay(std::chrono::milliseconds delay) { m_advanceDelay = delay; }
    std::chrono::milliseconds saveDebounce() const { return m_saveDebounce; }
    void setSaveDebounce(std::chrono::milliseconds debounce) { m_saveDebounce = debounce; } // tests

    void setSave(SaveFunction save) { m_save = std::move(save); }
    void setAnnounce(AnnounceFunction announce) { m_announce = std::move(announce); }
    // The settings holding the interests editor's selection store (not owned); none keeps nothing.
    void setDefaults(QSettings* defaults) { m_defaults = defaults; }

    // Moves to `target` and announces its title; cancels a pending automatic move. Going to the
    // current step does nothing.
    void go(OnboardingStep target);
    // Level and time need an answer; every other step may be passed without one.
    bool canContinue() const;
    // "Question N of 5", or "All set" on the closing page.
    QString progressLabel() const;

    void setLevel(const QString& level, bool autoAdvance = true);
    void toggleGoal(const QString& goal, bool autoAdvance = true);
    void setHours(const OnboardingHoursBand& band, bool autoAdvance = true);
    void setStyle(const QString& style, bool autoAdvance = true);
    void toggleInterest(const QString& item, const QString& category, bool autoAdvance = true);

    // Saves the current answers after the debounce, replacing a save still pending.
    void scheduleSave();
    // The final save, marking onboarding completed. Returns once it has ended, whatever its
    // outcome. Called again while one runs, it returns at once without saving again.
    QCoro::Task<> finish();

    bool hasPendingAdvance() const { return m_advance.isRunning(); }
    bool hasPendingSave() const;

Q_SIGNALS:
    void stepChanged();
    void answersChanged();
    void isFinishingChanged();
    // The default announcement: a new step was entered; `title` is what a screen reader reads.
    void screenChanged(const QString& title);

private:
    void answerChanged(bool autoAdvance);
    void advance();
    void cancelPendingSave();
    void setFinishing(bool finishing);

    OnboardingStep m_step = OnboardingStep::interests;
    OnboardingAnswers m_answers;
    bool m_isFinishing = false;
    std::chrono::milliseconds m_advanceDelay = kAdvanceDelay;
    std::chrono::milliseconds m_saveDebounce = kSaveDebounce;
    SaveFunction m_save;
    AnnounceFunction m_announce;
    QPointer<QSettings> m_defaults;
    kv::TaskHandle m_advance;
    // The debounced save runs detached; the model keeps only the means to stop it.
    std::shared_ptr<std::stop_source> m_pendingSave;
    std::shared_ptr<bool> m_pendingSaveRunning;
};
